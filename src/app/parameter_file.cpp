#include "app/parameter_file.h"

#include "core/cipher/cipher_keys.h"
#include "core/cipher/scrambler.h"
#include "core/gbk.h"
#include "core/lectern_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray kLineBreak = QByteArrayLiteral("\r\n");

quint16 fileKey(const QString &path)
{
    return TextKey(Gbk::encode(QFileInfo(path).fileName().toUpper()));
}

} // namespace

namespace ParameterFile {

void write(const QString &path, const Entries &entries)
{
    QByteArrayList lines;
    for (const auto &[name, entryValue] : entries)
        lines.append(Gbk::encode(name + u'=' + entryValue));
    const QByteArray scrambled = Scramble(lines.join(kLineBreak), fileKey(path));

    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly)
                         && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                         && file.write(scrambled) == scrambled.size() && file.commit();
    if (!written)
        throw LecternError(u"无法写入参数文件：\r\n"_s + path);
}

Entries take(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray plain = Unscramble(file.readAll(), fileKey(path));
    file.close();
    QFile::remove(path);

    Entries entries;
    for (const QByteArray &line : plain.split('\n')) {
        const QString text = Gbk::decode(line.endsWith('\r') ? line.chopped(1) : line);
        const qsizetype equals = text.indexOf(u'=');
        if (equals > 0)
            entries.append({text.left(equals), text.mid(equals + 1)});
    }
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
    return QString::fromLatin1(Scramble(Gbk::encode(password), cipherKeys().parameterPasswordKey));
}

QString unscramblePassword(const QString &scrambled)
{
    return Gbk::decode(Unscramble(scrambled.toLatin1(), cipherKeys().parameterPasswordKey));
}

} // namespace ParameterFile
