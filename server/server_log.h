#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

// The server's log: one time-stamped line per event, written from any thread; stderr
// until a file is opened. Line breaks and other control characters in texts from the
// wire are blanked, so that a client cannot forge lines.
class ServerLog
{
public:
    ServerLog();

    // Appends to the file from now on; false with the reason when it cannot be opened.
    bool open(const QString &fileName, QString *error);

    void write(const QString &text);
    // A line about one session, marked with its AUDSID.
    void write(quint64 session, const QString &text);

private:
    QMutex m_mutex;
    QFile m_file;
};
