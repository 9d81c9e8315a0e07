/*
 * Tests the byte scrambler and its helpers. TextKey folds a text into a 16-bit key and ToHex
 * writes bytes as upper-case hex. Scramble and Unscramble XOR each byte with a mask taken from the
 * key, then update the key from the scrambled byte with a multiplier and addend pair. ScrambleWith
 * picks either that scrambler or the AES envelope by a flag. Overloads without a pair read the
 * text pair from the global cipherKeys(), so the fixture that replaces those keys restores them
 * afterwards.
 */
#include "core/cipher/aes_envelope.h"
#include "core/cipher/scrambler.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Seeded, so a failing case can be rebuilt from the seed printed with it.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

TEST(TextKey, SumsBytesWrappingAt16Bits)
{
    EXPECT_EQ(TextKey(QByteArray()), 0);
    EXPECT_EQ(TextKey(QByteArrayLiteral("A")), 65);
    // 1000 × 255 = 255000, and 255000 − 3 × 65536 = 58392.
    EXPECT_EQ(TextKey(QByteArray(1000, '\xFF')), 58392); // 255000 mod 65536
}

TEST(ToHex, WritesTwoUpperCaseDigitsPerByte)
{
    EXPECT_EQ(ToHex(QByteArray()), QByteArray());
    EXPECT_EQ(ToHex(QByteArrayLiteral("\x00\x0A\xAB\xFF")), QByteArrayLiteral("000AABFF"));
}

struct ScrambleVector
{
    const char *name;
    ScramblerPair pair;
    QByteArray hex;
};

// "AB" with key 0x1234; the mask is (key >> 8) & 0x7F = 0x12 for the first byte:
// 'A' 0x41 ^ 0x12 = 0x53, key := (0x53 + 0x1234) * multiplier + addend mod 65536.
//   text pair:    4743 * 40503 + 11027 mod 65536 = 0x7814, 'B' 0x42 ^ 0x78 = 0x3A
//   session pair: 4743 * 33391 + 9473  mod 65536 = 0xBB8A, 'B' 0x42 ^ 0x3B = 0x79
const ScrambleVector kVectors[] = {
    {"text pair", {40503, 11027}, QByteArrayLiteral("533A")},
    {"session pair", {33391, 9473}, QByteArrayLiteral("5379")},
};

TEST(Scramble, MatchesHandComputedVectors)
{
    for (const ScrambleVector &vector : kVectors) {
        SCOPED_TRACE(vector.name);
        EXPECT_EQ(Scramble(QByteArrayLiteral("AB"), 0x1234, vector.pair), vector.hex);
        EXPECT_EQ(Unscramble(vector.hex, 0x1234, vector.pair), QByteArrayLiteral("AB"));
    }
    // With the default keys in force, the overload without a pair uses the text pair and so gives
    // the first vector's hex.
    EXPECT_EQ(Scramble(QByteArrayLiteral("AB"), 0x1234), kVectors[0].hex);
}

TEST(Scramble, RoundTripsRandomBytesWithBothPairs)
{
    const CipherKeys &keys = cipherKeys();
    for (const ScramblerPair pair : {keys.textPair, keys.sessionPair}) {
        for (quint32 seed = 1; seed <= 20; ++seed) {
            const QByteArray text = randomBytes(qsizetype(seed * 7), seed);
            const quint16 key = quint16(QRandomGenerator(seed).generate());
            const QByteArray hex = Scramble(text, key, pair);
            // Each byte becomes two hex digits. The texts run from 7 to 140 bytes, so the hex runs
            // from 14 to 280 digits.
            ASSERT_EQ(hex.size(), text.size() * 2);
            ASSERT_EQ(Unscramble(hex, key, pair), text) << "seed " << seed;
        }
    }
}

TEST(Scramble, EmptyTextGivesEmptyHex)
{
    EXPECT_EQ(Scramble(QByteArray(), 0x1234), QByteArray());
}

TEST(Unscramble, IgnoresTrailingOddDigitAndReadsBadPairsAsZero)
{
    const ScramblerPair pair{40503, 11027};
    EXPECT_EQ(Unscramble(QByteArrayLiteral("4"), 0x1234, pair), QByteArray());
    // A digit left over at the end is dropped, so "533A7" reads as "533A".
    EXPECT_EQ(Unscramble(QByteArrayLiteral("533A7"), 0x1234, pair), QByteArrayLiteral("AB"));
    // A bad pair stands for the scrambled byte 0, both in the output and in the key stream.
    for (const QByteArray &bad : {QByteArrayLiteral("G1"), QByteArrayLiteral("1G"), QByteArrayLiteral("  ")}) {
        SCOPED_TRACE(bad.constData());
        // Comparing with "0041" shows the bad pair also feeds 0 into the key update. If it didn't,
        // the second byte's mask would differ.
        EXPECT_EQ(Unscramble(bad + "41", 0x1234, pair), Unscramble(QByteArrayLiteral("0041"), 0x1234, pair));
    }
    // Lower-case hex digits are read as well.
    EXPECT_EQ(Unscramble(QByteArrayLiteral("533a"), 0x1234, pair), QByteArrayLiteral("AB"));
}

TEST(Unscramble, WrongKeyGivesGarbageOfTheRightLength)
{
    const QByteArray text = QByteArrayLiteral("secret");
    const QByteArray wrong = Unscramble(Scramble(text, 1), 2);
    EXPECT_EQ(wrong.size(), text.size());
    // Only the length is fixed. The content just has to differ from the text.
    EXPECT_NE(wrong, text);
}

class ReplacedCipherKeys : public ::testing::Test
{
protected:
    // Puts back the keys saved at construction, so a test that changes them can't leak them into
    // later tests.
    ~ReplacedCipherKeys() override { setCipherKeys(m_saved); }

private:
    CipherKeys m_saved = cipherKeys();
};

TEST_F(ReplacedCipherKeys, KeyOnlyScrambleUsesTheConfiguredTextPair)
{
    CipherKeys keys;
    keys.textPair = {12345, 678};
    setCipherKeys(keys);
    const QByteArray text = QByteArrayLiteral("password");
    EXPECT_EQ(Scramble(text, 99), Scramble(text, 99, keys.textPair));
    // The text pair is read at the time of each call, so replacing the keys changes the result at
    // once.
    EXPECT_NE(Scramble(text, 99), Scramble(text, 99, CipherKeys().textPair));
    EXPECT_EQ(Unscramble(Scramble(text, 99, keys.textPair), 99), text);
}

TEST(ScrambleWith, ChoosesScramblerOrAesByFlag)
{
    const QByteArray text = QByteArrayLiteral("Teacher 1");
    const QByteArray keyText = QByteArrayLiteral("room key");

    const QByteArray scrambled = ScrambleWith(text, keyText, false);
    // With the flag false, the key text is folded by TextKey and the bytes are scrambled to hex.
    EXPECT_EQ(scrambled, Scramble(text, TextKey(keyText)));
    EXPECT_EQ(UnscrambleWith(scrambled, keyText, false), text);

    const QByteArray envelope = ScrambleWith(text, keyText, true);
    // Comparing two separate calls requires AesEncryptText to give the same envelope for the same
    // text and key.
    EXPECT_EQ(envelope, AesEncryptText(text, keyText));
    EXPECT_EQ(UnscrambleWith(envelope, keyText, true), text);
}

} // namespace
