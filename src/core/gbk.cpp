#include "core/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace {

// One converter per direction and thread: iconv descriptors carry state and are not
// thread-safe, and opening one costs more than converting a short text.
class Converter
{
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    using SequenceLength = qsizetype (*)(uchar leadByte);

    // Converts input; an unconvertible input sequence becomes `replacement`.
    QByteArray convert(QByteArrayView input, SequenceLength badSequenceLength,
                       const QByteArray &replacement) const
    {
        QByteArray output;
        if (m_cd == iconv_t(-1) || input.isEmpty())
            return output;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        output.resize(input.size() * 2 + 16);
        char *in = const_cast<char *>(input.constData());
        size_t inLeft = size_t(input.size());
        char *out = output.data();
        size_t outLeft = size_t(output.size());
        while (inLeft > 0) {
            if (iconv(m_cd, &in, &inLeft, &out, &outLeft) != size_t(-1))
                break;
            if (errno == E2BIG) {
                const qsizetype used = out - output.data();
                output.resize(output.size() * 2);
                out = output.data() + used;
                outLeft = size_t(output.size() - used);
                continue;
            }
            // EILSEQ or EINVAL (a cut sequence at the end): skip it and mark the spot.
            const size_t skip = std::min(size_t(badSequenceLength(uchar(*in))), inLeft);
            in += skip;
            inLeft -= skip;
            if (outLeft < size_t(replacement.size())) {
                const qsizetype used = out - output.data();
                output.resize(output.size() * 2 + replacement.size());
                out = output.data() + used;
                outLeft = size_t(output.size() - used);
            }
            for (char c : replacement) {
                *out++ = c;
                --outLeft;
            }
        }
        output.resize(out - output.data());
        return output;
    }

private:
    iconv_t m_cd;
};

const Converter &encoder()
{
    thread_local const Converter converter("CP936", "UTF-8");
    return converter;
}

const Converter &decoder()
{
    thread_local const Converter converter("UTF-8", "CP936");
    return converter;
}

bool isLeadByte(uchar byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

qsizetype utf8SequenceLength(uchar leadByte)
{
    if (leadByte >= 0xF0)
        return 4;
    if (leadByte >= 0xE0)
        return 3;
    if (leadByte >= 0xC0)
        return 2;
    return 1;
}

qsizetype gbkSequenceLength(uchar leadByte)
{
    return isLeadByte(leadByte) ? 2 : 1;
}

// ASCII is the same byte in GBK: most stored texts (names, numbers, answers) need no
// converter at all.
bool allAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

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
    return encoder().convert(text.toUtf8(), utf8SequenceLength, QByteArrayLiteral("?"));
}

QString decode(QByteArrayView bytes)
{
    if (allAscii(bytes))
        return QString::fromLatin1(bytes);
    return QString::fromUtf8(decoder().convert(bytes, gbkSequenceLength, QByteArrayLiteral("?")));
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
