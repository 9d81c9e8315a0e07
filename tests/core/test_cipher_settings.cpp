/*
 * Covers the cipher key settings. It checks the built-in defaults that stored sign-in passwords
 * depend on. It also checks LoadCipherKeySettings, which reads the [Cipher] section of a settings
 * file into the global keys returned by cipherKeys().
 */
#include "core/cipher/cipher_keys.h"
#include "core/cipher/scrambler.h"
#include "core/cipher_settings.h"
#include "core/text_ini_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(CipherSettings, TheAutoSignInKeyTextIsPinned)
{
    // Stored auto sign-in passwords of every installation depend on this text: it changes
    // only together with a conversion of those files.
    const CipherKeys defaults;
    EXPECT_EQ(defaults.autoLoginKeyText, QByteArrayLiteral("LecternAutoLogin"));
    EXPECT_EQ(TextKey(defaults.autoLoginKeyText), 1631);
    // Pins the scrambled form too. A change to Scramble, TextKey or the default text pair that
    // would break passwords already stored fails here.
    EXPECT_EQ(Scramble(QByteArrayLiteral("lectern"), TextKey(defaults.autoLoginKeyText), defaults.textPair),
              QByteArrayLiteral("6A4B5203044923"));
}

TEST(CipherSettings, TheSessionKeysComeFromTheCipherSection)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"settings.ini"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Cipher]\nSessionMultiplier=1234\nSessionAddend=5678\nSessionUserNameKey=42\n"
               "ClientCode=SITE-CODE\nClientVerifyText=site text\n");
    file.close();

    TextIniFile ini(path);
    // Loads into the process-wide keys rather than returning them, so the test reads them back
    // through cipherKeys().
    LoadCipherKeySettings(ini);
    const CipherKeys keys = cipherKeys();
    // Resets the global keys right after copying them and before any check, so the loaded values
    // never reach later tests.
    setCipherKeys(CipherKeys {});
    EXPECT_EQ(keys.sessionPair.multiplier, 1234);
    EXPECT_EQ(keys.sessionPair.addend, 5678);
    EXPECT_EQ(keys.sessionUserNameKey, 42);
    EXPECT_EQ(keys.clientCode, QByteArrayLiteral("SITE-CODE"));
    EXPECT_EQ(keys.clientVerifyText, QByteArrayLiteral("site text"));
    EXPECT_EQ(keys.textPair.multiplier, CipherKeys {}.textPair.multiplier) << "keys not named keep their defaults";
}
