/*
 * Serialises every write to one QFile under a mutex. The constructor points that file at stderr,
 * and open replaces it with an appended file only after a trial open of that file has succeeded.
 */
#include "server/server_log.h"

#include <QDateTime>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

ServerLog::ServerLog()
{
    m_file.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool ServerLog::open(const QString &fileName, QString *error)
{
    const QMutexLocker lock(&m_mutex);
    QFile file(fileName);
    // The trial open on a separate QFile keeps the current target when the new path fails. error
    // must not be null.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = file.errorString();
        return false;
    }
    m_file.close();
    m_file.setFileName(fileName);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

void ServerLog::write(const QString &text)
{
    QString line = QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss.zzz "_s) + text;
    // Blanks control characters before the newline is added, so each call yields exactly one line.
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    line += u'\n';
    // Formats and encodes outside the lock, so the lock covers only the write.
    const QByteArray bytes = line.toUtf8();
    const QMutexLocker lock(&m_mutex);
    m_file.write(bytes);
}

void ServerLog::write(quint64 session, const QString &text)
{
    write(u"["_s + QString::number(session) + u"] "_s + text);
}
