/*
 * Derives a teacher's data-file name and file key from the user name and password, and wraps plain
 * content in a length-prefixed AES envelope. fileName and userNameOf are inverses: userNameOf
 * decrypts the hex part and accepts the result only when fileName rebuilds exactly the same name.
 * seal and open run write and read over a QBuffer, so all four share one format, a 4-byte
 * little-endian plain length followed by whole 16-byte blocks.
 */
#include "userdata/data_file.h"

#include "core/cipher/aes_envelope.h"
#include "core/cipher/cipher_keys.h"
#include "core/cipher/md5.h"
#include "core/cipher/scrambler.h"
#include "core/gbk.h"
#include "core/lectern_error.h"
#include "core/stream_io.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QtEndian>

namespace DataFile {

namespace {

constexpr qint64 kLengthSize = 4;
constexpr qint64 kBlockSize = 16;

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
    // The digest fills the name up to 24 characters together with the hex part, but is never
    // shorter than 8: a 20-character hex part gives 8, a 10-character one gives 14.
    const int digestLength = std::max<int>(8, 24 - int(hidden.size()));
    const QByteArray digest = Md5Hex(keys.dataFileNamePrefix + name).left(digestLength);
    return QString::fromLatin1(digest + hidden) + QStringLiteral(".VK");
}

QString userNameOf(const QString &fileName)
{
    // The digest part is 8 characters long for every user name that can sign in.
    constexpr qsizetype kDigestLength = 8;
    const QString suffix = QStringLiteral(".VK");
    // A name no longer than the digest plus the suffix has no hex part to decrypt.
    if (!fileName.endsWith(suffix) || fileName.size() <= kDigestLength + suffix.size())
        return {};
    const QByteArray hidden =
        fileName.sliced(kDigestLength, fileName.size() - kDigestLength - suffix.size()).toLatin1();
    QString userName;
    try {
        // Bad hex or a failed decryption gives an empty result instead of an error.
        userName = Gbk::decode(AesDecryptText(QByteArray::fromHex(hidden), cipherKeys().dataFileNameKey));
    } catch (const LecternError &) {
        return {};
    }
    // The round trip rejects any name whose digest part differs, such as a renamed file whose hex
    // part still decrypts to some user name.
    return DataFile::fileName(userName) == fileName ? userName : QString();
}

QByteArray fileKey(const QString &userName, const QString &password)
{
    const QByteArray name = Gbk::encode(userName);
    const QByteArray first = md5(cipherKeys().dataFileKeyPrefix + name);
    // The 16 bytes from the password are followed by 16 zeros to make 32 bytes, the AES-256 key
    // length.
    return md5(first + '_' + Gbk::encode(password) + '_' + name) + QByteArray(16, '\0');
}

QByteArray seal(const QByteArray &plain, const QByteArray &key)
{
    QByteArray sealed;
    QBuffer target(&sealed);
    target.open(QIODevice::WriteOnly);
    write(target, plain, key);
    return sealed;
}

QByteArray open(const QByteArray &stored, const QByteArray &key)
{
    QBuffer source;
    source.setData(stored);
    source.open(QIODevice::ReadOnly);
    return read(source, key);
}

void write(QIODevice &target, const QByteArray &plain, const QByteArray &key)
{
    QByteArray length(kLengthSize, Qt::Uninitialized);
    // The length is written even for empty content, so an empty plain gives a 4-byte envelope that
    // read accepts, with plain size 0 and body 0.
    qToLittleEndian<qint32>(qint32(plain.size()), length.data());
    StreamIo::writeAll(target, length);
    if (plain.isEmpty())
        return;
    QBuffer source;
    source.setData(plain);
    source.open(QIODevice::ReadOnly);
    AesEncryptStream(source, plain.size(), key, target);
}

QByteArray read(QIODevice &source, const QByteArray &key)
{
    // Measured from the current position, so the envelope need not start at offset 0 of the
    // device.
    const qint64 stored = source.size() - source.pos();
    const QByteArray length = source.read(kLengthSize);
    const qint64 body = stored - kLengthSize;
    // A short read leaves -1, which the check below rejects.
    const qint32 plainSize = length.size() == kLengthSize ? qFromLittleEndian<qint32>(length.constData()) : -1;
    // The body must be whole blocks and at least as long as the stated plain size: 5 plain bytes
    // fit in a 16-byte body, while a 20-byte body fails the block check.
    if (plainSize < 0 || body % kBlockSize != 0 || plainSize > body)
        throw LecternError(QStringLiteral("Invalid buffer size for decryption"));
    // The body's size is the file's own, so it is read whole and decrypted where it lies.
    QByteArray plain = StreamIo::readExactly(source, body);
    AesDecryptBlocks(plain, key);
    // Truncation removes the padding of the last block, which is why plainSize may be less than
    // body.
    plain.truncate(plainSize);
    return plain;
}

int version(const QByteArray &plain)
{
    // Only the two letters are compared, so the marker of any version is recognised: "VK14" gives
    // 14, while "VKx4" gives 0.
    if (plain.size() < 4 || !plain.startsWith(kMarker.left(2)))
        return 0;
    bool valid = false;
    const int number = plain.mid(2, 2).toInt(&valid);
    return valid ? number : 0;
}

} // namespace DataFile
