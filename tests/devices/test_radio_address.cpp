/*
 * Checks the radio address functions against a reference derivation written here with OpenSSL's
 * MD5. The number's decimal text is hashed after keys.prefix, that raw digest is hashed again with
 * keys.middle and the decimal text, and three bytes are read from the upper-case hex. One table of
 * texts drives both ParseAddress and AddressToHex. CheckAddress complaints are tested by searching
 * for the first number whose derived bytes hit each forbidden value. A fixture puts back the
 * process-wide keys after a test replaces them.
 */
#include "devices/radio_address.h"
#include "devices/radio_address_keys.h"
#include "support/test_helpers.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Bytes = std::array<quint8, 3>;

// The complaint expected for text that yields no non-zero number.
const QString kNotAnInteger = u"地址必须是一个整数"_s;

QByteArray md5(const QByteArray &data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_Digest sets size to the digest length, 16 for MD5; a failed call shows up as a test
    // failure, not as an exception.
    EXPECT_EQ(EVP_Digest(data.constData(), size_t(data.size()), digest, &size, EVP_md5(), nullptr), 1);
    return QByteArray(reinterpret_cast<const char *>(digest), int(size));
}

// The address bytes read off the second digest's hex text at digits 1-2, 4-5 and 7-8.
QString referenceHex(qint32 number, const RadioAddressKeys &keys = radioAddressKeys())
{
    // std::to_string keeps the minus sign, so -1 is hashed as the two characters "-1".
    const QByteArray decimal = QByteArray::fromStdString(std::to_string(number));
    // The inner digest goes in as 16 raw bytes; only the outer one is turned into upper-case hex.
    const QByteArray second = md5(md5(keys.prefix + decimal) + keys.middle + decimal).toHex().toUpper();
    // Of the 32 hex digits, the third, sixth and every digit after the eighth are skipped, leaving
    // six digits.
    return QString::fromLatin1(second.mid(0, 2) + second.mid(3, 2) + second.mid(6, 2));
}

Bytes toBytes(const QString &hex)
{
    // Six hex digits decode to three bytes; at() on shorter input would fail.
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    return {quint8(raw.at(0)), quint8(raw.at(1)), quint8(raw.at(2))};
}

// 0x00 and 0xFF are refused in every position.
bool fine(quint8 byte)
{
    return byte != 0x00 && byte != 0xFF;
}

// The first byte also refuses 0x16, 0x55 and 0xAA, matching the complaints CheckAddress gives.
bool fineFirst(quint8 byte)
{
    return fine(byte) && byte != 0x16 && byte != 0x55 && byte != 0xAA;
}

// The first positive address whose reference bytes are wanted.
qint32 findAddress(const std::function<bool(const Bytes &)> &wanted)
{
    // A linear search that can take up to five million derivations; when nothing matches, it
    // records a failure and returns 0, which then parses as not a number.
    constexpr qint32 kSearchLimit = 5'000'000;
    for (qint32 number = 1; number < kSearchLimit; ++number) {
        if (wanted(toBytes(referenceHex(number))))
            return number;
    }
    ADD_FAILURE() << "no address found";
    return 0;
}

// Puts the keys in force back after a test that replaced them.
class ReplacedRadioAddressKeys : public ::testing::Test
{
protected:
    // m_saved is captured when the fixture is built, before the test body runs, so the original
    // keys come back even when an ASSERT ends the test early.
    ~ReplacedRadioAddressKeys() override { setRadioAddressKeys(m_saved); }

private:
    const RadioAddressKeys m_saved = radioAddressKeys();
};

struct ParseCase
{
    QString text;
    qint32 number;
};

// Each text with the number ParseAddress must return, 0 meaning rejected unless the text is "0".
// "$" starts hex read as a signed 32-bit pattern, so "$FFFFFFFF" is -1, and leading zeros are
// allowed. Out-of-range values, trailing characters, a "0x" prefix, signed hex and non-ASCII
// digits all give 0.
const ParseCase kParseCases[] = {
    {u"123"_s, 123},
    {u"$7B"_s, 123},
    {u"$7b"_s, 123},
    {u"-1"_s, -1},
    {u"$FFFFFFFF"_s, -1},
    {u"2147483647"_s, std::numeric_limits<qint32>::max()},
    {u"-2147483648"_s, std::numeric_limits<qint32>::min()},
    {u"$80000000"_s, std::numeric_limits<qint32>::min()},
    {u"$0000000000000001"_s, 1},
    {u""_s, 0},
    {u"0"_s, 0},
    {u"$"_s, 0},
    {u"abc"_s, 0},
    {u"12 "_s, 0},
    {u"12x"_s, 0},
    {u"$-1"_s, 0},
    {u"0x10"_s, 0},
    {u"2147483648"_s, 0},
    {u"$100000000"_s, 0},
    {u"一二三"_s, 0},
};

TEST(ParseAddress, ReadsDecimalOrDollarHexAsASigned32BitNumber)
{
    for (const ParseCase &c : kParseCases)
        EXPECT_EQ(ParseAddress(c.text), c.number) << c.text.toStdString();
}

TEST(AddressToHex, GivesTheBytesDerivedFromTheNumber)
{
    for (const ParseCase &c : kParseCases) {
        // A non-zero number must give the reference bytes; zero gives empty hex.
        const QString expected = c.number != 0 ? referenceHex(c.number) : QString();
        // Empty text raises no error, but any other text that yields zero, "0" included, raises
        // kNotAnInteger.
        const QString error = c.number != 0 || c.text.isEmpty() ? QString() : kNotAnInteger;
        EXPECT_EQ(errorText([&] { EXPECT_EQ(AddressToHex(c.text), expected); }), error) << c.text.toStdString();
    }
    EXPECT_EQ(AddressToHex(u"$FFFFFFFF"_s), AddressToHex(u"-1"_s));
}

TEST(AddressToHex, AgreesWithCheckAddressOnTheBytes)
{
    // Steps of 37 over -50000 to 50000, about 2700 numbers, skipping zero, which is rejected.
    for (qint32 number = -50'000; number <= 50'000; number += 37) {
        if (number == 0)
            continue;
        const QString text = QString::number(number);
        const QString hex = AddressToHex(text);
        ASSERT_EQ(hex, referenceHex(number)) << number;
        const Bytes bytes = toBytes(hex);
        // With false, CheckAddress returns its complaint; empty must mean exactly that all three
        // bytes are allowed.
        EXPECT_EQ(CheckAddress(text, false).isEmpty(), fineFirst(bytes[0]) && fine(bytes[1]) && fine(bytes[2]))
            << number;
        EXPECT_EQ(DeriveAddressBytes(text), (RadioAddressBytes{bytes[0], bytes[1], bytes[2]})) << number;
    }
}

struct ComplaintCase
{
    const char *name;
    std::function<bool(const Bytes &)> bytes;
    QString complaint;
};

TEST(CheckAddress, ComplainsAboutEveryForbiddenByte)
{
    // Each case searches for the first number whose bytes fit its predicate. Complaints come in
    // byte order joined by a space, and 0x55 in the second or third byte brings no complaint.
    const ComplaintCase cases[] = {
        {"first 0x00, second 0xFF",
         [](const Bytes &b) { return b[0] == 0x00 && b[1] == 0xFF && fine(b[2]); },
         u"地址的第1位不能为0x00 地址的第2位不能为0xFF"_s},
        {"first 0xFF", [](const Bytes &b) { return b[0] == 0xFF && fine(b[1]) && fine(b[2]); },
         u"地址的第1位不能为0xFF"_s},
        {"second 0x00", [](const Bytes &b) { return fineFirst(b[0]) && b[1] == 0x00 && fine(b[2]); },
         u"地址的第2位不能为0x00"_s},
        {"third 0xFF", [](const Bytes &b) { return fineFirst(b[0]) && fine(b[1]) && b[2] == 0xFF; },
         u"地址的第3位不能为0xFF"_s},
        {"first 0x16", [](const Bytes &b) { return b[0] == 0x16 && fine(b[1]) && fine(b[2]); },
         u"地址的第1位不能为0x16"_s},
        {"first 0x55", [](const Bytes &b) { return b[0] == 0x55 && fine(b[1]) && fine(b[2]); },
         u"地址的第1位不能为0x55"_s},
        {"first 0xAA", [](const Bytes &b) { return b[0] == 0xAA && fine(b[1]) && fine(b[2]); },
         u"地址的第1位不能为0xAA"_s},
        {"second 0x55", [](const Bytes &b) { return fineFirst(b[0]) && b[1] == 0x55 && fine(b[2]); }, {}},
        {"third 0x55", [](const Bytes &b) { return fineFirst(b[0]) && fine(b[1]) && b[2] == 0x55; }, {}},
    };
    for (const ComplaintCase &c : cases) {
        const QString text = QString::number(findAddress(c.bytes));
        EXPECT_EQ(CheckAddress(text, false), c.complaint) << c.name << " at " << text.toStdString();
        // With true, the same text is raised as an error instead.
        EXPECT_EQ(errorText([&] { CheckAddress(text, true); }), c.complaint) << c.name;
    }
}

TEST(CheckAddress, TextThatIsNotANonZeroNumberIsComplainedAboutFirst)
{
    // Zero's message starts with kNotAnInteger and may go on with complaints about the bytes
    // derived from zero.
    const QString zero = CheckAddress(u"0"_s, false);
    EXPECT_TRUE(zero.startsWith(kNotAnInteger)) << zero.toStdString();
    // Empty text, letters, a bare "$" and 2^32 all give the same message as "0"; unlike
    // AddressToHex, CheckAddress complains about empty text.
    for (const QString &text : {u""_s, u"abc"_s, u"$"_s, u"4294967296"_s})
        EXPECT_EQ(CheckAddress(text, false), zero) << text.toStdString();
    EXPECT_EQ(errorText([] { CheckAddress(QString(), true); }), zero);
}

TEST_F(ReplacedRadioAddressKeys, ServeEveryDerivation)
{
    // Middle texts are tried until the zero address derives a first byte of 0x55, so that its
    // message also carries a byte complaint.
    RadioAddressKeys keys;
    keys.prefix = QByteArrayLiteral("Another-Prefix-17");
    // The middle key is the attempt number padded on the left with dashes to 11 characters, for
    // example "---------42". If no attempt matches, the last keys stay and the first expectation
    // fails.
    for (int attempt = 0; attempt < 100'000; ++attempt) {
        keys.middle = QByteArray::number(attempt).rightJustified(11, '-');
        const Bytes bytes = toBytes(referenceHex(0, keys));
        if (bytes[0] == 0x55 && fine(bytes[1]) && fine(bytes[2]))
            break;
    }
    setRadioAddressKeys(keys);

    // Zero's message carries both the not-a-number complaint and the byte complaint, joined by a
    // space.
    EXPECT_EQ(CheckAddress(u"0"_s, false), kNotAnInteger + u" 地址的第1位不能为0x55"_s);
    EXPECT_EQ(AddressToHex(u"$FFFFFFFF"_s), referenceHex(-1, keys));
    // Differing from the result under a default-constructed RadioAddressKeys shows that
    // AddressToHex uses the keys that were set.
    EXPECT_NE(AddressToHex(u"$FFFFFFFF"_s), referenceHex(-1, RadioAddressKeys()));
}

} // namespace
