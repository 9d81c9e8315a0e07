#include "core/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr char kReplacement = '?';

bool isLeadByte(uchar byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

qsizetype gbkSequenceLength(uchar leadByte)
{
    return isLeadByte(leadByte) ? 2 : 1;
}

// ASCII is the same byte in GBK: most stored texts (names, numbers, answers) need no
// table at all.
bool allAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// A text of one ASCII character (a student's choice in an answer) is the most frequent text
// read back: all such texts point at one constant copy each, without an allocation apiece
// and without a shared count, which every copy would change at the cost of an atomic step.
QString sharedSingleCharacter(char character)
{
    // Each character with the terminating zero that a text's data carries.
    static constexpr auto characters = [] {
        std::array<std::array<char16_t, 2>, 0x80> characters {};
        for (size_t c = 0; c < characters.size(); ++c)
            characters[c] = {char16_t(c), u'\0'};
        return characters;
    }();
    return QString::fromRawData(reinterpret_cast<const QChar *>(characters[size_t(character)].data()), 1);
}

// GBK is stateless and maps its codes and the characters they stand for one to one, so two
// tables turn texts at memory speed. They are filled once from the C library's converter,
// which would otherwise cost a call and a UTF-8 detour for every text. A code the converter
// refuses stays 0 and becomes '?' (the one byte that reads as NUL is ASCII and never looked up).
class CodeTables
{
public:
    static const CodeTables &instance()
    {
        static const CodeTables tables;
        return tables;
    }

    // The character of a byte 0x80-0xFF that is no lead byte.
    char16_t single(uchar byte) const { return m_decoded[byte]; }
    char16_t pair(uchar lead, uchar trail) const { return m_decoded[256 + (lead - 0x81) * 256 + trail]; }
    // The GBK bytes of a non-ASCII character of the Basic Multilingual Plane: one byte
    // below 0x100 (0x80 holds the euro sign), else lead << 8 | trail; 0 for surrogates.
    quint16 encoded(char16_t character) const { return m_encoded[character]; }

private:
    CodeTables()
    {
        // Characters as 32-bit units: the C library converts GBK to them in one step.
        const iconv_t decoder = iconv_open("WCHAR_T", "CP936");
        if (decoder == iconv_t(-1))
            return;
        for (uint byte = 0x80; byte <= 0xFF; ++byte) {
            const char single = char(byte);
            if (!isLeadByte(uchar(byte)))
                m_decoded[byte] = decodeOne(decoder, QByteArrayView(&single, 1));
        }
        for (uint lead = 0x81; lead <= 0xFE; ++lead)
            decodeRow(decoder, uchar(lead));
        iconv_close(decoder);

        for (uint code = 0x80; code < 0x100; ++code) {
            if (const char16_t character = m_decoded[code])
                m_encoded[character] = quint16(code);
        }
        for (uint lead = 0x81; lead <= 0xFE; ++lead) {
            for (uint trail = 0; trail <= 0xFF; ++trail) {
                if (const char16_t character = pair(uchar(lead), uchar(trail)))
                    m_encoded[character] = quint16(lead << 8 | trail);
            }
        }
    }

    // A character of the plane, or 0.
    static char16_t character(const char *unit)
    {
        char32_t character;
        std::memcpy(&character, unit, sizeof character);
        return character <= 0xFFFF ? char16_t(character) : 0;
    }

    static char16_t decodeOne(iconv_t cd, QByteArrayView bytes)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(bytes.data());
        size_t inLeft = size_t(bytes.size());
        char output[2 * sizeof(char32_t)];
        char *out = output;
        size_t outLeft = sizeof output;
        if (iconv(cd, &in, &inLeft, &out, &outLeft) == size_t(-1) || inLeft != 0 || out != output + sizeof(char32_t))
            return 0;
        return character(output);
    }

    // The codes of one lead byte in one pass: the converter stops at each code it refuses,
    // which is skipped. Each code it takes must be one character, or the row is converted
    // code by code. A second byte lies in 0x40-0x7E or 0x80-0xFE; others make no code.
    void decodeRow(iconv_t cd, uchar lead)
    {
        QByteArray input;
        for (uint trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail != 0x7F)
                input.append(char(lead)).append(char(trail));
        }
        const auto trailAt = [&input](qsizetype code) { return uchar(input[2 * code + 1]); };
        char16_t *row = &m_decoded[256 + (lead - 0x81) * 256];
        const qsizetype codes = input.size() / 2;
        QByteArray output(codes * qsizetype(sizeof(char32_t)), Qt::Uninitialized);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *in = input.data();
        size_t inLeft = size_t(input.size());
        while (inLeft > 0) {
            const qsizetype first = (in - input.constData()) / 2;
            char *out = output.data();
            size_t outLeft = size_t(output.size());
            const bool stopped = iconv(cd, &in, &inLeft, &out, &outLeft) == size_t(-1);
            const qsizetype taken = (in - input.constData()) / 2 - first;
            if ((in - input.constData()) % 2 != 0 || out - output.constData() != taken * qsizetype(sizeof(char32_t))) {
                for (qsizetype code = 0; code < codes; ++code)
                    row[trailAt(code)] = decodeOne(cd, QByteArrayView(input).sliced(2 * code, 2));
                return;
            }
            for (qsizetype i = 0; i < taken; ++i)
                row[trailAt(first + i)] = character(output.constData() + i * qsizetype(sizeof(char32_t)));
            if (stopped) {
                in += std::min(inLeft, size_t(2));
                inLeft -= std::min(inLeft, size_t(2));
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
    }

    std::array<char16_t, 256 + 126 * 256> m_decoded {};
    std::array<quint16, 0x10000> m_encoded {};
};

} // namespace

namespace Gbk {

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

QByteArray encode(const QString &text)
{
    if (isAscii(text))
        return text.toLatin1();
    const CodeTables &tables = CodeTables::instance();
    QByteArray bytes(2 * text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (auto c = text.begin(); c != text.end(); ++c) {
        if (c->unicode() < 0x80) {
            *out++ = char(c->unicode());
            continue;
        }
        // A character beyond the plane (a surrogate pair) has no GBK code: one '?' for it.
        if (c->isHighSurrogate() && c + 1 != text.end() && (c + 1)->isLowSurrogate())
            ++c;
        const quint16 code = tables.encoded(c->unicode());
        if (code > 0xFF)
            *out++ = char(code >> 8);
        *out++ = code ? char(code) : kReplacement;
    }
    bytes.truncate(out - bytes.data());
    return bytes;
}

QString decode(QByteArrayView bytes)
{
    if (bytes.size() == 1 && uchar(bytes[0]) < 0x80)
        return sharedSingleCharacter(bytes[0]);
    if (allAscii(bytes))
        return QString::fromLatin1(bytes);
    const CodeTables &tables = CodeTables::instance();
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar byte = uchar(bytes[i++]);
        if (byte < 0x80) {
            *out++ = QLatin1Char(char(byte));
            continue;
        }
        // A lead byte takes the next byte with it, whatever that is; one cut off at the end
        // stands alone.
        const char16_t character = !isLeadByte(byte)     ? tables.single(byte)
                                   : i < bytes.size() ? tables.pair(byte, uchar(bytes[i++]))
                                                      : 0;
        *out++ = QChar(character ? character : char16_t(kReplacement));
    }
    text.truncate(out - text.constData());
    return text;
}

int byteLength(const QString &text)
{
    return int(encode(text).size());
}

QByteArray truncatedBytes(const QByteArray &gbk, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    qsizetype end = 0;
    while (end < gbk.size()) {
        const qsizetype width = gbkSequenceLength(uchar(gbk[end]));
        if (end + width > maxBytes)
            break;
        end += width;
    }
    return gbk.left(std::min(end, gbk.size()));
}

QString truncated(const QString &text, int maxBytes)
{
    const QByteArray bytes = encode(text);
    if (bytes.size() <= maxBytes)
        return text;
    return decode(truncatedBytes(bytes, maxBytes));
}

} // namespace Gbk
