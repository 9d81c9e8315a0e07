/*
 * Writes and reads PostgreSQL's text form of arrays. format quotes every present element and
 * escapes quotes and backslashes. parse walks the text once with a single position cursor,
 * flattening nested braces into one list and telling quoted, bare and NULL elements apart.
 */
#include "server/database/array_literal.h"

namespace ArrayLiteral {

QByteArray format(const Elements &elements)
{
    QByteArray text = "{";
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            text += ',';
        // A null element is written as the bare word NULL. parse reads that back as no value,
        // while a quoted "NULL" stays text.
        if (!elements[i]) {
            text += "NULL";
            continue;
        }
        text += '"';
        for (char c : *elements[i]) {
            if (c == '"' || c == '\\')
                text += '\\';
            text += c;
        }
        text += '"';
    }
    text += '}';
    return text;
}

namespace {

class Parser
{
public:
    explicit Parser(QByteArrayView text) : m_text(text) {}

    std::optional<Elements> parse()
    {
        skipDimensions();
        if (!consume('{'))
            return std::nullopt;
        Elements elements;
        // depth counts the braces that are open, and the loop ends when the outermost one closes,
        // so "{{a,b},{c}}" gives a, b and c as one list.
        int depth = 1;
        while (depth > 0) {
            skipSpaces();
            if (atEnd())
                return std::nullopt;
            const char c = m_text[m_position];
            if (c == '{') {
                ++depth;
                ++m_position;
            } else if (c == '}') {
                --depth;
                ++m_position;
            } else if (c == ',') {
                ++m_position;
            } else if (c == '"') {
                std::optional<QByteArray> quoted = readQuoted();
                if (!quoted)
                    return std::nullopt;
                elements.append(quoted);
            } else {
                // Anything else starts a bare element, which runs up to the next comma or closing
                // brace.
                elements.append(readBare());
            }
        }
        skipSpaces();
        // Any text after the closing brace, other than spaces or tabs, means the text is not an
        // array.
        if (!atEnd())
            return std::nullopt;
        return elements;
    }

private:
    bool atEnd() const { return m_position >= m_text.size(); }

    bool consume(char expected)
    {
        if (atEnd() || m_text[m_position] != expected)
            return false;
        ++m_position;
        return true;
    }

    void skipSpaces()
    {
        while (!atEnd() && (m_text[m_position] == ' ' || m_text[m_position] == '\t'))
            ++m_position;
    }

    // "[1:3]={...}" for arrays whose lower bound is not 1.
    void skipDimensions()
    {
        // Only a text that starts with '[' has a prefix. For "[0:1]={x,y}" the cursor jumps past
        // the first '='. Without an '=' it stays at 0, and the '[' then fails the '{' check.
        if (atEnd() || m_text[0] != '[')
            return;
        const qsizetype equals = m_text.indexOf('=');
        if (equals > 0)
            m_position = equals + 1;
    }

    std::optional<QByteArray> readQuoted()
    {
        ++m_position; // the opening quote
        QByteArray value;
        while (!atEnd()) {
            char c = m_text[m_position++];
            if (c == '"')
                return value;
            // A backslash takes the next byte literally. A backslash at the very end means the
            // quote never closes.
            if (c == '\\') {
                if (atEnd())
                    return std::nullopt;
                c = m_text[m_position++];
            }
            value += c;
        }
        return std::nullopt;
    }

    std::optional<QByteArray> readBare()
    {
        QByteArray value;
        while (!atEnd() && m_text[m_position] != ',' && m_text[m_position] != '}') {
            char c = m_text[m_position++];
            if (c == '\\' && !atEnd())
                c = m_text[m_position++];
            value += c;
        }
        // A bare element loses its surrounding whitespace, and the unquoted word NULL, in any
        // case, is a null element.
        value = value.trimmed();
        if (value.compare("NULL", Qt::CaseInsensitive) == 0)
            return std::nullopt;
        return value;
    }

    QByteArrayView m_text;
    qsizetype m_position = 0;
};

} // namespace

std::optional<Elements> parse(QByteArrayView text)
{
    return Parser(text).parse();
}

} // namespace ArrayLiteral
