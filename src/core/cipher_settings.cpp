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
    return value >= 0 && value <= 0xFFFF ? quint16(value) : defaultValue;
}

} // namespace

void LoadCipherKeySettings(IniFile &ini)
{
    CipherKeys keys = cipherKeys();
    keys.textPair.multiplier = readKey(ini, u"TextMultiplier"_s, keys.textPair.multiplier);
    keys.textPair.addend = readKey(ini, u"TextAddend"_s, keys.textPair.addend);
    keys.sessionPair.multiplier = readKey(ini, u"SessionMultiplier"_s, keys.sessionPair.multiplier);
    keys.sessionPair.addend = readKey(ini, u"SessionAddend"_s, keys.sessionPair.addend);
    keys.parameterPasswordKey = readKey(ini, u"ParamPassKey"_s, keys.parameterPasswordKey);
    keys.autoLoginKeyText =
        Gbk::encode(ini.ReadString(kSection, u"AutoLoginKeyText"_s, Gbk::decode(keys.autoLoginKeyText)));
    keys.sessionUserNameKey = readKey(ini, u"SessionUserNameKey"_s, keys.sessionUserNameKey);
    keys.clientCode = Gbk::encode(ini.ReadString(kSection, u"ClientCode"_s, Gbk::decode(keys.clientCode)));
    keys.clientVerifyText =
        Gbk::encode(ini.ReadString(kSection, u"ClientVerifyText"_s, Gbk::decode(keys.clientVerifyText)));
    setCipherKeys(keys);
}
