#pragma once

#include "storage/session_operations.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

class TOracleSession;

// Keeps the signed-in teacher's row in the server's list of online users alive and brings
// the operators' broadcast message. It works on a database session of its own, so that
// each heartbeat commits alone and never touches what the user-interface thread has open;
// the owner stops it (unregistering the row) and joins it at sign-out.
class THeartBeatThread final : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        std::chrono::milliseconds beat {180'000};
        std::chrono::milliseconds messageCheck {1'000};
    };
    struct Registration
    {
        QString loginName;
        SessionOperations::Computer computer;
        qint64 rowId = 0; // from the sign-in; not positive: registers at start
        QString broadcastMessage;
    };

    // The session carries the teacher's logon settings; the thread logs it on and off.
    THeartBeatThread(std::unique_ptr<TOracleSession> session, Registration registration, Timing timing);
    ~THeartBeatThread() override;
    THeartBeatThread(const THeartBeatThread &) = delete;
    THeartBeatThread &operator=(const THeartBeatThread &) = delete;

    void start();
    // Unregisters the row when the session still lives, and waits for the thread to end.
    void stop();
    bool running() const { return m_running; }

    qint64 rowId() const { return m_rowId; }
    // The broadcast message when it is not empty and differs from the one shown last;
    // it counts as shown then.
    std::optional<QString> takeUnshownMessage();

signals:
    // Every second while a broadcast message waits to be shown; queued to the owner's thread.
    void broadcastMessageChanged();
    // The registration at start found another client of the same teacher.
    void duplicateLoginFound(const QString &text);

private:
    void run(std::stop_token stop);
    void logOnAndRegister();
    bool beat();
    void unregister();
    void announceUnshownMessage();
    void setMessage(const QString &text);

    std::unique_ptr<TOracleSession> m_session;
    const QString m_loginName;
    const SessionOperations::Computer m_computer;
    const Timing m_timing;
    std::atomic<qint64> m_rowId;
    std::atomic<bool> m_running = false;

    QMutex m_messageMutex; // guards the texts below
    QString m_message;
    QString m_lastShown;

    std::mutex m_wakeMutex;
    std::condition_variable_any m_wake;
    std::jthread m_thread; // last: stopped and joined before the members it uses go
};
