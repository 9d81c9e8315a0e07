#pragma once

#include "core/ole_date.h"
#include "storage/statement_runner.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The calls of the signed-in session itself: sign-in, the database's clock and the
// upload of the client log.
class SessionOperations
{
public:
    // The sign-in's time window of the duplicate check: 210 seconds, in days.
    static constexpr double kSignInWindowDays = 210.0 / 86400.0;
    static constexpr int kClientLogTokenWaitMs = 100;
    static inline const QString kUnknownComputer = QStringLiteral("Unkown");

    explicit SessionOperations(TOracleSession &session) : m_statements(session) {}

    struct SignInAnswer
    {
        qint64 userId = 0;
        QString realName;
        qint64 orgId = 0;
        OleDate databaseTime;
        qint64 duplicateCheckResult = 0;
        QString duplicateCheckMessage;
        QString latestVersion;
        QString broadcastMessage;
    };
    struct Computer
    {
        QString name;
        QString user;
        QString address;
        qint64 processId = 0;
    };
    SignInAnswer SignIn(const QString &loginName, const Computer &computer);

    // Nothing when the session is not connected.
    std::optional<OleDate> DatabaseNow();
    // Only when connected and the session's token is free within 100 ms; commits.
    bool UploadClientLog(const QStringList &lines, const QList<qint64> &creators);

private:
    StatementRunner m_statements;
};
