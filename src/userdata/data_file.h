#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// The envelope of a teacher's offline data file: the plain length (4 bytes) and the plain
// content encrypted with AES-256 in ECB mode under a key made from the teacher's name and
// password. The plain content begins with a marker of two letters and two digits, the
// format version. Everything happens in memory: no plain copy is ever written to a disk.
namespace DataFile {

inline const QByteArray kMarker = QByteArrayLiteral("VK25");
// Files below this version are refused as unreadable (a wrong password decrypts to
// a marker without a version).
inline constexpr int kOldestVersion = 14;

// p + h + ".VK": h the user name encrypted with the name key, in hexadecimal; p the start
// of the digest of the name prefix and the user name.
QString fileName(const QString &userName);
// The user name a data file's name was made from (its h part decrypted); empty for a name
// that fileName does not make of any user name.
QString userNameOf(const QString &fileName);
// MD5 of the key prefix and the name, then MD5 of that, "_", the password, "_", the name;
// followed by 16 zero bytes.
QByteArray fileKey(const QString &userName, const QString &password);

QByteArray seal(const QByteArray &plain, const QByteArray &key);
// Throws "Invalid buffer size for decryption" for an envelope of the wrong size.
QByteArray open(const QByteArray &stored, const QByteArray &key);
// The same envelope written to and read from a device a piece at a time, so that a large
// file never has a whole encrypted copy in memory beside its plain content. Read takes
// everything from the device's position on.
void write(QIODevice &target, const QByteArray &plain, const QByteArray &key);
QByteArray read(QIODevice &source, const QByteArray &key);
// The version of a marker: its two digits, 0 when it does not begin with the marker's
// letters or the digits are no number.
int version(const QByteArray &plain);

} // namespace DataFile
