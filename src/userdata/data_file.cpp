#include "userdata/data_file.h"

#include "core/cipher/aes_envelope.h"
#include "core/cipher/cipher_keys.h"
#include "core/cipher/md5.h"
#include "core/cipher/scrambler.h"
#include "core/gbk.h"

#include <QCryptographicHash>

namespace DataFile {

namespace {

QByteArray md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

} // namespace

QString fileName(const QString &userName)
{
    const CipherKeys &keys = cipherKeys();
    const QByteArray name = Gbk::encode(userName);
    const QByteArray hidden = ToHex(AesEncryptText(name, keys.dataFileNameKey));
    const int digestLength = std::max<int>(8, 24 - int(hidden.size()));
    const QByteArray digest = Md5Hex(keys.dataFileNamePrefix + name).left(digestLength);
    return QString::fromLatin1(digest + hidden) + QStringLiteral(".VK");
}

QByteArray fileKey(const QString &userName, const QString &password)
{
    const QByteArray name = Gbk::encode(userName);
    const QByteArray first = md5(cipherKeys().dataFileKeyPrefix + name);
    return md5(first + '_' + Gbk::encode(password) + '_' + name) + QByteArray(16, '\0');
}

QByteArray seal(const QByteArray &plain, const QByteArray &key)
{
    return AesEncryptText(plain, key);
}

QByteArray open(const QByteArray &stored, const QByteArray &key)
{
    return AesDecryptText(stored, key);
}

int version(const QByteArray &plain)
{
    if (plain.size() < 4 || !plain.startsWith(kMarker.left(2)))
        return 0;
    bool valid = false;
    const int number = plain.mid(2, 2).toInt(&valid);
    return valid ? number : 0;
}

} // namespace DataFile
