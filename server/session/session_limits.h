#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

// What all sessions of the server share, from any thread: how many are logged on, in all
// and per account, and how many logons each address has tried in the last minute.
class SessionLimits
{
public:
    static constexpr qint64 kLogonWindowMs = 60'000;

    struct Settings
    {
        int maxSessions = 200;
        int sessionsPerAccount = 10;
        int logonsPerMinute = 30;
    };

    explicit SessionLimits(Settings settings);

    // Counts a logon attempt from address; false once the address has tried as often as
    // allowed within the last minute.
    bool admitLogon(const QString &address);
    // A logged-on session of the account; false when the server or the account has as many
    // as allowed. Each success is released once.
    bool acquire(const QString &account);
    void release(const QString &account);

private:
    Settings m_settings;
    QMutex m_mutex;
    QElapsedTimer m_clock;
    QHash<QString, int> m_perAccount;
    int m_loggedOn = 0;
    QHash<QString, QList<qint64>> m_attempts; // times of the last minute's attempts, by address
};
