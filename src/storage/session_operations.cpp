/*
 * Runs the session-level calls through the StatementRunner. Sign-in and the log upload pass their
 * inputs as binds, and sign-in reads its answers back from output variables rather than rows. The
 * two calls that need a live connection check it before running anything.
 */
#include "storage/session_operations.h"

#include "dbclient/oracle_query.h"
#include "dbclient/oracle_session.h"

#include <QVariantList>

using namespace Qt::Literals::StringLiterals;

SessionOperations::SignInAnswer SessionOperations::SignIn(const QString &loginName, const Computer &computer)
{
    const auto query = m_statements.run(
        u"session.sign_in"_s, {u"loginuser"_s, u"cul_t"_s, u"cul_m"_s, u"cul_mu"_s, u"cul_ip"_s, u"cul_pid"_s},
        {loginName, kSignInWindowDays, computer.name.isEmpty() ? kUnknownComputer : computer.name, computer.user,
         computer.address, computer.processId});
    SignInAnswer answer;
    answer.userId = query->GetVariable(u"userid"_s).toInteger();
    answer.realName = query->GetVariable(u"realname"_s).toString();
    answer.orgId = query->GetVariable(u"orgid"_s).toInteger();
    answer.databaseTime = query->GetVariable(u"curtm"_s).toDate();
    answer.duplicateCheckResult = query->GetVariable(u"cul_r"_s).toInteger();
    answer.duplicateCheckMessage = query->GetVariable(u"cul_msg"_s).toString();
    answer.latestVersion = query->GetVariable(u"au_r"_s).toString();
    answer.broadcastMessage = query->GetVariable(u"smsg"_s).toString();
    return answer;
}

std::optional<OleDate> SessionOperations::DatabaseNow()
{
    // A disconnected session yields no value and runs no statement.
    if (!m_statements.session().connected())
        return std::nullopt;
    return m_statements.run(u"ops.database_now"_s)->Field(u"sysdate"_s).toDate();
}

bool SessionOperations::UploadClientLog(const QStringList &lines, const QList<qint64> &creators)
{
    TOracleSession &session = m_statements.session();
    if (!session.connected() || !session.AcquireToken(kClientLogTokenWaitMs))
        return false;
    // Releases the token on every exit after it was acquired, including when the statement throws.
    struct TokenRelease
    {
        TOracleSession &session;
        ~TokenRelease() { session.ReleaseToken(); }
    } release{session};
    QVariantList texts;
    QVariantList creatorIds;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        texts.append(lines[i]);
        // Missing creators bind as 0: with three lines and one creator c, the creator ids are [c,
        // 0, 0].
        creatorIds.append(creators.value(i));
    }
    // The server stores the lines in a transaction of their own: whatever the session's
    // transaction holds stays open, neither committed nor lost.
    m_statements.run(u"ops.upload_client_log"_s, {u"log"_s, u"creator"_s}, {QVariant(texts), QVariant(creatorIds)});
    return true;
}
