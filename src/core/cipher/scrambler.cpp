/*
 * Turns short texts into hex text and back by masking each byte with seven bits of a 16-bit key
 * that moves on after each byte; the AES envelope takes over when asked. KeyStream holds that key.
 * Scramble and Unscramble both advance it with the scrambled byte, so for a given start key and
 * pair both sides run through the same key sequence. The pair comes from cipherKeys() unless one
 * is passed in.
 */
#include "core/cipher/scrambler.h"

#include "core/cipher/aes_envelope.h"

namespace {

class KeyStream
{
public:
    KeyStream(quint16 key, ScramblerPair pair) : m_key(key), m_pair(pair) {}

    // Only bits 8 to 14 of the key are used: key 0x1234 gives mask 0x12, so the top bit of a byte
    // is never changed.
    uchar mask() const { return uchar((m_key >> 8) & 0x7F); }

    void advance(uchar scrambled)
    {
        // Feeds the scrambled byte back and wraps at 16 bits: with pair {3, 1}, key 2 and byte 5
        // the next key is (5 + 2) * 3 + 1 = 22.
        m_key = quint16((uint(scrambled) + m_key) * m_pair.multiplier + m_pair.addend);
    }

private:
    quint16 m_key;
    ScramblerPair m_pair;
};

void appendHex(QByteArray &hex, uchar byte)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    hex.append(kDigits[byte >> 4]);
    hex.append(kDigits[byte & 0x0F]);
}

int hexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

uchar hexPairValue(char high, char low)
{
    const int highValue = hexDigitValue(high);
    const int lowValue = hexDigitValue(low);
    if (highValue < 0 || lowValue < 0)
        return 0;
    return uchar(highValue << 4 | lowValue);
}

} // namespace

quint16 TextKey(const QByteArray &text)
{
    quint16 key = 0;
    // Byte values add up with wrap-around: "AB" gives 65 + 66 = 131.
    for (char c : text)
        key = quint16(key + uchar(c));
    return key;
}

QByteArray ToHex(const QByteArray &bytes)
{
    QByteArray hex;
    hex.reserve(bytes.size() * 2);
    for (char c : bytes)
        appendHex(hex, uchar(c));
    return hex;
}

QByteArray Scramble(const QByteArray &text, quint16 key)
{
    return Scramble(text, key, cipherKeys().textPair);
}

QByteArray Scramble(const QByteArray &text, quint16 key, ScramblerPair pair)
{
    KeyStream stream(key, pair);
    QByteArray hex;
    hex.reserve(text.size() * 2);
    for (char c : text) {
        // The key moves on with the scrambled byte, not the plain one, because that byte is all
        // Unscramble has when it advances.
        const uchar scrambled = uchar(c) ^ stream.mask();
        appendHex(hex, scrambled);
        stream.advance(scrambled);
    }
    return hex;
}

QByteArray Unscramble(const QByteArray &hex, quint16 key)
{
    return Unscramble(hex, key, cipherKeys().textPair);
}

QByteArray Unscramble(const QByteArray &hex, quint16 key, ScramblerPair pair)
{
    KeyStream stream(key, pair);
    QByteArray text;
    text.reserve(hex.size() / 2);
    // Because the loop runs while i + 1 < size, a trailing odd digit is dropped: five digits give
    // two bytes.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const uchar scrambled = hexPairValue(hex[i], hex[i + 1]);
        text.append(char(scrambled ^ stream.mask()));
        stream.advance(scrambled);
    }
    return text;
}

QByteArray ScrambleWith(const QByteArray &text, const QByteArray &keyText, bool useAes)
{
    return useAes ? AesEncryptText(text, keyText) : Scramble(text, TextKey(keyText));
}

QByteArray UnscrambleWith(const QByteArray &scrambled, const QByteArray &keyText, bool useAes)
{
    return useAes ? AesDecryptText(scrambled, keyText) : Unscramble(scrambled, TextKey(keyText));
}
