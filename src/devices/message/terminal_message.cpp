#include "devices/message/terminal_message.h"

#include "core/clock.h"
#include "core/lectern_error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringTokenizer>
#include <QVariant>

#include <algorithm>
#include <array>
#include <bitset>
#include <iterator>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Field
{
    QStringView key;
    QString TQ8CMsg::*member;
};

// The wire order of the members; createTime comes last and is kept by Clear and Assign.
const std::array<Field, 27> kFields = {{
    {u"msgid", &TQ8CMsg::msgid},
    {u"msgfrom", &TQ8CMsg::msgfrom},
    {u"msgto", &TQ8CMsg::msgto},
    {u"cmd", &TQ8CMsg::cmd},
    {u"data", &TQ8CMsg::data},
    {u"qid", &TQ8CMsg::qid},
    {u"qno", &TQ8CMsg::qno},
    {u"sheetno", &TQ8CMsg::sheetno},
    {u"qcount", &TQ8CMsg::qcount},
    {u"runmode", &TQ8CMsg::runmode},
    {u"qtype", &TQ8CMsg::qtype},
    {u"pageno", &TQ8CMsg::pageno},
    {u"pagecount", &TQ8CMsg::pagecount},
    {u"pageinfo", &TQ8CMsg::pageinfo},
    {u"fileserver", &TQ8CMsg::fileserver},
    {u"answer_content", &TQ8CMsg::answer_content},
    {u"time_limit", &TQ8CMsg::time_limit},
    {u"custom_param1", &TQ8CMsg::custom_param1},
    {u"custom_param2", &TQ8CMsg::custom_param2},
    {u"custom_param3", &TQ8CMsg::custom_param3},
    {u"custom_param4", &TQ8CMsg::custom_param4},
    {u"content_type", &TQ8CMsg::content_type},
    {u"content_size", &TQ8CMsg::content_size},
    {u"content_part", &TQ8CMsg::content_part},
    {u"content_body", &TQ8CMsg::content_body},
    {u"lock_pwd", &TQ8CMsg::lock_pwd},
    {u"createTime", &TQ8CMsg::createTime},
}};
constexpr std::size_t kKeptFieldCount = kFields.size() - 1;

const Field *fieldForKey(QStringView key)
{
    // Terminals send the keys as written here: they are looked for among the keys of the
    // same length, which are few and mostly differ in their last letter. Any other case is
    // looked for one by one.
    static const std::vector<std::vector<const Field *>> byLength = [] {
        std::vector<std::vector<const Field *>> table;
        for (const Field &field : kFields) {
            if (size_t(field.key.size()) >= table.size())
                table.resize(size_t(field.key.size()) + 1);
            table[size_t(field.key.size())].push_back(&field);
        }
        return table;
    }();
    if (size_t(key.size()) < byLength.size()) {
        for (const Field *field : byLength[size_t(key.size())])
            if (field->key.back() == key.back() && field->key == key)
                return field;
    }
    for (const Field &field : kFields) {
        if (key.compare(field.key, Qt::CaseInsensitive) == 0)
            return &field;
    }
    return nullptr;
}

// Terminals read the text with a strict JSON reader: non-ASCII characters stay as they
// are, and every other control character is escaped so that the object stays valid.
// Whether the character goes out as it is (outside "</").
bool plain(QChar ch, QChar previous)
{
    return ch.unicode() >= 0x20 && ch != u'"' && ch != u'\\' && !(ch == u'/' && previous == u'<');
}

// The characters an escaped one takes: a letter or the character after a backslash, or
// "\u" and four hex digits.
qsizetype escapedSize(QChar ch)
{
    switch (ch.unicode()) {
    case u'"': case u'\\': case u'\b': case u'\t': case u'\n': case u'\f': case u'\r': case u'/': return 2;
    default: return 6;
    }
}

// The characters the text takes quoted.
qsizetype quotedSize(QStringView text)
{
    qsizetype size = text.size() + 2;
    QChar previous;
    for (const QChar ch : text) {
        if (!plain(ch, previous))
            size += escapedSize(ch) - 1;
        previous = ch;
    }
    return size;
}

char16_t *put(char16_t *out, QStringView text)
{
    std::copy(text.utf16(), text.utf16() + text.size(), out);
    return out + text.size();
}

// Writes the text quoted, quotedSize(text) characters; answers where it ends.
char16_t *putQuoted(char16_t *out, QStringView text)
{
    static constexpr char16_t kHexDigits[] = u"0123456789abcdef";
    *out++ = u'"';
    QChar previous;
    for (const QChar ch : text) {
        const bool asItIs = plain(ch, previous);
        previous = ch;
        if (asItIs) {
            *out++ = ch.unicode();
            continue;
        }
        *out++ = u'\\';
        switch (ch.unicode()) {
        case u'"': case u'\\': case u'/': *out++ = ch.unicode(); break;
        case u'\b': *out++ = u'b'; break;
        case u'\t': *out++ = u't'; break;
        case u'\n': *out++ = u'n'; break;
        case u'\f': *out++ = u'f'; break;
        case u'\r': *out++ = u'r'; break;
        default:
            *out++ = u'u';
            for (int shift = 12; shift >= 0; shift -= 4)
                *out++ = kHexDigits[(ch.unicode() >> shift) & 0xF];
        }
    }
    *out++ = u'"';
    return out;
}

bool isBlankOrControl(QChar ch)
{
    return ch.unicode() <= u' ';
}

QStringView trimmedBlanksAndControls(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// A message is a flat object whose values may hold a little structure of their own. Deeper
// nesting is refused before the JSON reader builds it: a line of brackets would cost it
// megabytes.
constexpr int kMaxNesting = 8;

bool nestedTooDeep(QStringView body)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const QChar c : body) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'{' || c == u'[') {
            if (++depth > kMaxNesting)
                return true;
        } else if (c == u'}' || c == u']') {
            --depth;
        }
    }
    return false;
}

// The reader of what terminals send: a flat object of plain strings, read in one pass at a
// fraction of the general JSON reader's cost, each value copied once. Anything else
// (numbers, nesting, escaped keys, surrogate escapes, a field given twice, any error) is
// left to the general reader, which answers it exactly as before.
class FlatStringReader
{
public:
    explicit FlatStringReader(QStringView body) : m_text(body) {}

    // Fills the message's fields; false when the general reader must read (the fields are
    // then partly filled).
    bool read(TQ8CMsg &message)
    {
        std::bitset<kFields.size()> seen;
        skipBlanks();
        if (!take(u'{'))
            return false;
        skipBlanks();
        if (!take(u'}')) {
            do {
                skipBlanks();
                QStringView key;
                QString value;
                if (!readKey(key))
                    return false;
                skipBlanks();
                if (!take(u':'))
                    return false;
                skipBlanks();
                if (!readString(value))
                    return false;
                skipBlanks();
                if (const Field *field = fieldForKey(key)) {
                    const auto index = size_t(field - kFields.data());
                    if (seen.test(index))
                        return false;
                    seen.set(index);
                    if (value.size() == 4 && value.compare(u"NULL", Qt::CaseInsensitive) == 0)
                        value.clear();
                    message.*field->member = std::move(value);
                }
            } while (take(u','));
            if (!take(u'}'))
                return false;
        }
        skipBlanks();
        return m_at == m_text.size();
    }

private:
    bool take(QChar expected)
    {
        if (m_at >= m_text.size() || m_text[m_at] != expected)
            return false;
        ++m_at;
        return true;
    }

    void skipBlanks()
    {
        while (m_at < m_text.size() && (m_text[m_at] == u' ' || m_text[m_at] == u'\t' || m_text[m_at] == u'\n'
                                        || m_text[m_at] == u'\r'))
            ++m_at;
    }

    // The characters up to the closing quote when none needs unescaping; m_at stops at the
    // quote or at the first character that needs more.
    QStringView plainRun()
    {
        const qsizetype start = m_at;
        while (m_at < m_text.size()) {
            const QChar ch = m_text[m_at];
            if (ch == u'"' || ch == u'\\' || ch.unicode() < 0x20)
                break;
            ++m_at;
        }
        return m_text.sliced(start, m_at - start);
    }

    // Keys are plain names: one that needs unescaping is the general reader's.
    bool readKey(QStringView &key)
    {
        if (!take(u'"'))
            return false;
        key = plainRun();
        return take(u'"');
    }

    bool readString(QString &out)
    {
        if (!take(u'"'))
            return false;
        const QStringView plain = plainRun();
        if (take(u'"')) {
            out = plain.toString();
            return true;
        }
        out = plain.toString();
        qsizetype runStart = m_at;
        while (m_at < m_text.size()) {
            const QChar ch = m_text[m_at];
            if (ch == u'"') {
                out += m_text.sliced(runStart, m_at - runStart);
                ++m_at;
                return true;
            }
            if (ch.unicode() < 0x20)
                return false;
            if (ch != u'\\') {
                ++m_at;
                continue;
            }
            out += m_text.sliced(runStart, m_at - runStart);
            if (++m_at >= m_text.size())
                return false;
            const char16_t escaped = m_text[m_at++].unicode();
            switch (escaped) {
            case u'"': case u'\\': case u'/': out += QChar(escaped); break;
            case u'b': out += u'\b'; break;
            case u'f': out += u'\f'; break;
            case u'n': out += u'\n'; break;
            case u'r': out += u'\r'; break;
            case u't': out += u'\t'; break;
            case u'u': {
                const std::optional<char16_t> code = readHex4();
                if (!code || QChar::isSurrogate(*code))
                    return false;
                out += QChar(*code);
                break;
            }
            default:
                return false;
            }
            runStart = m_at;
        }
        return false;
    }

    std::optional<char16_t> readHex4()
    {
        constexpr int kDigits = 4;
        if (m_at + kDigits > m_text.size())
            return std::nullopt;
        char16_t code = 0;
        for (int i = 0; i < kDigits; ++i) {
            const char16_t ch = m_text[m_at++].unicode();
            const int digit = ch >= u'0' && ch <= u'9'   ? ch - u'0'
                              : ch >= u'a' && ch <= u'f' ? ch - u'a' + 10
                              : ch >= u'A' && ch <= u'F' ? ch - u'A' + 10
                                                         : -1;
            if (digit < 0)
                return std::nullopt;
            code = char16_t(code * 16 + digit);
        }
        return code;
    }

    const QStringView m_text;
    qsizetype m_at = 0;
};

QString valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: {
        const QString text = value.toString();
        return text.compare(u"NULL"_s, Qt::CaseInsensitive) == 0 ? QString() : text;
    }
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double:
        return value.toVariant().toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

} // namespace

TQ8CMsg::TQ8CMsg() : TQ8CMsg(SystemClock()) {}

TQ8CMsg::TQ8CMsg(const Clock &clock) : createTime(FormatTime(clock.now())) {}

TQ8CMsg::TQ8CMsg(QString createTime) : createTime(std::move(createTime)) {}

void TQ8CMsg::Clear()
{
    for (std::size_t i = 0; i < kKeptFieldCount; ++i)
        (this->*kFields[i].member).clear();
}

void TQ8CMsg::Assign(const TQ8CMsg *source)
{
    if (!source) {
        Clear();
        return;
    }
    for (std::size_t i = 0; i < kKeptFieldCount; ++i)
        this->*kFields[i].member = source->*kFields[i].member;
}

QString TQ8CMsg::ToText() const
{
    // The keys are plain names: each goes out quoted as written down once.
    static const std::array<QString, kFields.size()> quotedKeys = [] {
        std::array<QString, kFields.size()> keys;
        for (std::size_t i = 0; i < kFields.size(); ++i)
            keys[i] = u'"' + kFields[i].key.toString() + u"\":"_s;
        return keys;
    }();
    // The exact size first, then every character written in its place: one allocation. A
    // value with nothing to escape, as most are, is copied whole.
    std::array<qsizetype, kFields.size()> quotedSizes{};
    qsizetype size = kOpenTag.size() + 2 + kCloseTag.size();
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (const QString &value = this->*kFields[i].member; !value.isEmpty()) {
            quotedSizes[i] = quotedSize(value);
            size += 1 + quotedKeys[i].size() + quotedSizes[i];
        }
    }
    const bool anyField = size > kOpenTag.size() + 2 + kCloseTag.size();
    if (anyField)
        --size; // no comma before the first field
    QString text(size, Qt::Uninitialized);
    char16_t *out = put(reinterpret_cast<char16_t *>(text.data()), kOpenTag);
    *out++ = u'{';
    bool first = true;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const QString &value = this->*kFields[i].member;
        if (value.isEmpty())
            continue;
        if (!first)
            *out++ = u',';
        first = false;
        out = put(out, quotedKeys[i]);
        if (quotedSizes[i] == value.size() + 2) {
            *out++ = u'"';
            out = put(out, value);
            *out++ = u'"';
        } else {
            out = putQuoted(out, value);
        }
    }
    *out++ = u'}';
    put(out, kCloseTag);
    // A field must never end the frame early; a text without brackets holds no tag.
    const QStringView json = QStringView(text).sliced(kOpenTag.size(), size - kOpenTag.size() - kCloseTag.size());
    if (json.contains(u'[')) {
        QString replaced = json.toString();
        replaced.replace(kOpenTag, u"|Q8CMSG|"_s).replace(kCloseTag, u"|/Q8CMSG|"_s);
        return kOpenTag + replaced + kCloseTag;
    }
    return text;
}

void TQ8CMsg::FromText(const QString &text)
{
    Clear();
    // A UTF-16 unit takes at most three UTF-8 bytes: most texts need no conversion to tell.
    constexpr qsizetype kMaxUtf8BytesPerUnit = 3;
    if (text.size() > kMaxTextBytes
        || (text.size() * kMaxUtf8BytesPerUnit > kMaxTextBytes && text.toUtf8().size() > kMaxTextBytes))
        return;
    const QStringView wire = trimmedBlanksAndControls(text);
    if (wire.size() < kOpenTag.size() + kCloseTag.size() || !wire.startsWith(kOpenTag)
        || !wire.endsWith(kCloseTag))
        return;
    const QStringView body = wire.sliced(kOpenTag.size(), wire.size() - kOpenTag.size() - kCloseTag.size());

    const QString createTimeBefore = createTime;
    if (FlatStringReader(body).read(*this))
        return;
    // Nothing is kept from the attempt.
    Clear();
    createTime = createTimeBefore;
    if (nestedTooDeep(body))
        throw LecternError(u"JSON nesting too deep"_s);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw LecternError(error.errorString());
    if (!document.isObject())
        throw LecternError(u"JSON text is not an object"_s);

    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (const Field *field = fieldForKey(it.key()))
            this->*field->member = valueText(it.value());
    }
}

QString TQ8CMsg::FormatAddress(const QString &classId, const QString &teacherId, const QString &studentId)
{
    constexpr QStringView classTag = u"class:";
    constexpr QStringView teacherTag = u"/teacher:";
    constexpr QStringView studentTag = u"/student:";
    QString text;
    text.reserve(classTag.size() + classId.size() + (teacherId.isEmpty() ? 0 : teacherTag.size() + teacherId.size())
                 + (studentId.isEmpty() ? 0 : studentTag.size() + studentId.size()));
    text += classTag;
    text += classId;
    if (!teacherId.isEmpty()) {
        text += teacherTag;
        text += teacherId;
    }
    if (!studentId.isEmpty()) {
        text += studentTag;
        text += studentId;
    }
    return text;
}

TerminalAddress TQ8CMsg::ParseAddress(const QString &text)
{
    constexpr QStringView classTag = u"class:";
    constexpr QStringView teacherTag = u"teacher:";
    constexpr QStringView studentTag = u"student:";
    TerminalAddress address;
    for (const QStringView part : qTokenize(text, u'/')) {
        const QStringView item = part.trimmed();
        if (item.startsWith(classTag))
            address.classId = item.sliced(classTag.size()).toString();
        else if (item.startsWith(teacherTag))
            address.teacherId = item.sliced(teacherTag.size()).toString();
        else if (item.startsWith(studentTag))
            address.studentId = item.sliced(studentTag.size()).toString();
    }
    return address;
}

QString TQ8CMsg::FormatTime(const QDateTime &time)
{
    // Every message is stamped: written by hand, as the general formatter costs more than
    // the rest of a reply.
    const QDate date = time.date();
    const QTime clock = time.time();
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    if (!time.isValid() || year < 1000 || year > 9999)
        return time.toString(u"yyyy-MM-dd hh:mm:ss.zzz"_s);
    char16_t text[] = u"0000-00-00 00:00:00.000";
    const auto put = [&text](int at, int value, int digits) {
        for (int i = at + digits - 1; i >= at; --i, value /= 10)
            text[i] = char16_t(u'0' + value % 10);
    };
    put(0, year, 4);
    put(5, month, 2);
    put(8, day, 2);
    put(11, clock.hour(), 2);
    put(14, clock.minute(), 2);
    put(17, clock.second(), 2);
    put(20, clock.msec(), 3);
    return QString::fromUtf16(text, std::size(text) - 1);
}
