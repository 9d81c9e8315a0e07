/*
 * Reads section Cipher of the settings file over the current constants and installs the result
 * with setCipherKeys. A value missing from the file keeps its current value, because that value is
 * passed as the default. A numeric key outside 0 to 65535 also falls back to it.
 */
#include "core/cipher_settings.h"

#include "core/cipher/cipher_keys.h"
#include "core/gbk.h"
#include "core/ini_file.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSection = u"Cipher"_s;

quint16 readKey(IniFile &ini, const QString &key, quint16 defaultValue)
{
    const int value = ini.ReadInteger(kSection, key, defaultValue);
    // A value such as 70000 or -1 does not fit 16 bits, so the default is kept instead of a
    // wrapped value.
    return value >= 0 && value <= 0xFFFF ? quint16(value) : defaultValue;
}

QByteArray readText(IniFile &ini, const QString &key, const QByteArray &defaultValue)
{
    // The default is decoded for the file lookup and the result is encoded back to GBK, so a
    // missing entry yields the current bytes unchanged.
    return Gbk::encode(ini.ReadString(kSection, key, Gbk::decode(defaultValue)));
}

} // namespace

void LoadCipherKeySettings(IniFile &ini)
{
    // Starts from the installed constants, so a second call layers over the first rather than over
    // the built-in values.
    CipherKeys keys = cipherKeys();
    keys.textPair.multiplier = readKey(ini, u"TextMultiplier"_s, keys.textPair.multiplier);
    keys.textPair.addend = readKey(ini, u"TextAddend"_s, keys.textPair.addend);
    keys.sessionPair.multiplier = readKey(ini, u"SessionMultiplier"_s, keys.sessionPair.multiplier);
    keys.sessionPair.addend = readKey(ini, u"SessionAddend"_s, keys.sessionPair.addend);
    keys.parameterPasswordKey = readKey(ini, u"ParamPassKey"_s, keys.parameterPasswordKey);
    keys.autoLoginKeyText = readText(ini, u"AutoLoginKeyText"_s, keys.autoLoginKeyText);
    keys.sessionUserNameKey = readKey(ini, u"SessionUserNameKey"_s, keys.sessionUserNameKey);
    keys.clientCode = readText(ini, u"ClientCode"_s, keys.clientCode);
    keys.clientVerifyText = readText(ini, u"ClientVerifyText"_s, keys.clientVerifyText);
    keys.dataFileNameKey = readText(ini, u"DataFileNameKey"_s, keys.dataFileNameKey);
    keys.dataFileNamePrefix = readText(ini, u"DataFileNamePrefix"_s, keys.dataFileNamePrefix);
    keys.dataFileKeyPrefix = readText(ini, u"DataFileKeyPrefix"_s, keys.dataFileKeyPrefix);
    keys.openWebKindKeyText = readText(ini, u"OpenWebKindKey"_s, keys.openWebKindKeyText);
    keys.openWebAddressKeyText = readText(ini, u"OpenWebAddressKey"_s, keys.openWebAddressKeyText);
    setCipherKeys(keys);
}
