/*
 * Writes and takes the scrambled hand-over file. write encodes the name=value lines with Gbk,
 * joins them with CR LF and scrambles the whole with a key from the file's name, then commits it
 * readable by the owner only. take reads the file without blocking and within the size limit,
 * reverses these steps, and deletes the file when it looks like a hand-over file. The password
 * value is scrambled separately with its own key from cipherKeys.
 */
#include "app/parameter_file.h"

#include "core/cipher/cipher_keys.h"
#include "core/cipher/scrambler.h"
#include "core/gbk.h"
#include "core/lectern_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray kLineBreak = QByteArrayLiteral("\r\n");

// The entries the launchers and the program's own restart write.
const QStringList kKnownNames{u"SID"_s,  u"WebServer"_s,   u"IsapiServer"_s, u"Server"_s, u"User"_s,
                              u"Pass"_s, u"IEProcessId"_s, u"IEThreadId"_s,  u"IEHwnd"_s};

// Upper-casing makes par.ini and PAR.INI give the same key, whichever case the name is written in.
quint16 fileKey(const QString &path)
{
    return TextKey(Gbk::encode(QFileInfo(path).fileName().toUpper()));
}

// The file's bytes when it is a regular file of at most kMaxFileBytes. The type is checked
// on the opened file, and the open never waits, so that a pipe or a device put in place of
// the file can neither block nor flood the start.
std::optional<QByteArray> readSmallRegularFile(const QString &path)
{
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status{};
    QFile file;
    // Until file.open succeeds QFile owns no handle, so the descriptor is closed here; after that
    // AutoCloseHandle lets QFile close it.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > ParameterFile::kMaxFileBytes
        || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return std::nullopt;
    }
    // Asking for one byte over the limit reveals growth after fstat, e.g. 4096 bytes at fstat but
    // 4097 read.
    QByteArray bytes = file.read(ParameterFile::kMaxFileBytes + 1);
    if (bytes.size() > ParameterFile::kMaxFileBytes)
        return std::nullopt; // grew while being read
    return bytes;
}

bool liesDirectlyIn(const QString &path, const QStringList &folders)
{
    const QString folder = QFileInfo(path).absoluteDir().canonicalPath();
    for (const QString &candidate : folders) {
        if (!candidate.isEmpty() && QDir(candidate).canonicalPath() == folder)
            return true;
    }
    return false;
}

bool namesKnownEntry(const ParameterFile::Entries &entries)
{
    for (const auto &[name, entryValue] : entries) {
        if (kKnownNames.contains(name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

namespace ParameterFile {

void write(const QString &path, const Entries &entries)
{
    QByteArrayList lines;
    for (const auto &[name, entryValue] : entries)
        lines.append(Gbk::encode(name + u'=' + entryValue));
    const QByteArray scrambled = Scramble(lines.join(kLineBreak), fileKey(path));

    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file as it
    // was.
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly)
                         && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                         && file.write(scrambled) == scrambled.size() && file.commit();
    if (!written)
        throw LecternError(u"无法写入参数文件：\r\n"_s + path);
}

std::optional<Entries> take(const QString &path, const QStringList &handOverFolders)
{
    const std::optional<QByteArray> scrambled = readSmallRegularFile(path);
    if (!scrambled)
        return std::nullopt;
    const QByteArray plain = Unscramble(*scrambled, fileKey(path));

    Entries entries;
    for (const QByteArray &line : plain.split('\n')) {
        const QString text = Gbk::decode(line.endsWith('\r') ? line.chopped(1) : line);
        const qsizetype equals = text.indexOf(u'=');
        // Skips lines without '=' or starting with it, which would give an empty name; the value
        // keeps any later '='.
        if (equals > 0)
            entries.append({text.left(equals), text.mid(equals + 1)});
    }
    if (namesKnownEntry(entries) || liesDirectlyIn(path, handOverFolders + QStringList{QDir::tempPath()}))
        QFile::remove(path);
    return entries;
}

QString value(const Entries &entries, const QString &name)
{
    for (const auto &[entryName, entryValue] : entries) {
        if (entryName.compare(name, Qt::CaseInsensitive) == 0)
            return entryValue;
    }
    return {};
}

QString scramblePassword(const QString &password)
{
    // Latin-1 maps each scrambled byte to one character, so toLatin1 in unscramblePassword gives
    // the same bytes back.
    return QString::fromLatin1(Scramble(Gbk::encode(password), cipherKeys().parameterPasswordKey));
}

QString unscramblePassword(const QString &scrambled)
{
    return Gbk::decode(Unscramble(scrambled.toLatin1(), cipherKeys().parameterPasswordKey));
}

} // namespace ParameterFile
