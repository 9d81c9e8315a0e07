/*
 * Signs the teacher in, either online through the shared database session or offline from the
 * teacher's data file, and signs them out again. SignInFromPage and signInWithContext set the
 * session's credentials and call SignIn. SignIn picks the mode, with class mode overriding the
 * choice, and hands off to signInOnline or signInOffline, which fill in the signed-in teacher,
 * AppState and the teacher record. After a successful online sign-in, AfterSignIn starts a
 * heartbeat thread on its own session. That thread keeps the online-user row and passes broadcast
 * and duplicate-login messages back on this object's thread.
 */
#include "app/sign_in_controller.h"

#include "app/app_error_handler.h"
#include "app/app_state.h"
#include "app/page_windows.h"
#include "app/portal_access.h"
#include "app/sign_in_context.h"
#include "core/diagnostic_log.h"
#include "core/dialogs.h"
#include "core/keyboard_state.h"
#include "core/lectern_error.h"
#include "core/local_settings.h"
#include "core/program_info.h"
#include "core/server_clock.h"
#include "dbclient/oracle_session.h"
#include "model/answer_upload_report.h"
#include "model/exam_sheet_list.h"
#include "model/signed_in_teacher.h"
#include "userdata/q8_user.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// "teacher@@SCHOOLDB" signs in as "teacher" to the logon database "SCHOOLDB".
const QString kLogonDatabaseSeparator = u"@@"_s;

// A login as typed may carry the school's "@[company]" as the server accepts it; the data
// file is named and keyed by the name without it, as an online refresh saves it, and in
// the spelling of that save whatever the letter case typed.
struct TypedLogin
{
    QString userName; // the name the record carries: the file's spelling, "@[company]" kept
    QString companyId;
    QString fileUserName;

    // For "teacher@[12]", at is 7, so companyId is mid(9, 2) = "12" and the name for the file is
    // "teacher". A "@[" at position 0 is not taken as a company.
    TypedLogin(const QString &typed, const DataFileFolders &folders) : userName(typed.trimmed())
    {
        const qsizetype at = userName.lastIndexOf(u"@["_s);
        if (at > 0 && userName.endsWith(u']'))
            companyId = userName.mid(at + 2, userName.size() - at - 3);
        const QString typedFileName =
            companyId.isEmpty() ? userName : userName.left(userName.size() - companyId.size() - 3);
        fileUserName = folders.StoredLogin(typedFileName);
        // Only the name part is replaced by the stored spelling, so the "@[company]" suffix stays.
        userName.replace(0, typedFileName.size(), fileUserName);
    }
};

SessionOperations::Computer thisComputer()
{
    SessionOperations::Computer computer;
    computer.name = QHostInfo::localHostName();
    computer.user = qEnvironmentVariable("USER");
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        // The first IPv4 address that is not loopback is taken; with none, the address stays
        // empty.
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol) {
            computer.address = address.toString();
            break;
        }
    }
    computer.processId = QCoreApplication::applicationPid();
    return computer;
}

} // namespace

SignInController::SignInController(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_computer(thisComputer())
{
}

SignInController::~SignInController()
{
    stopHeartbeat();
}

void SignInController::SignIn(const QString &password)
{
    const WaitWindowScope waiting(m_waitWindow, kSigningIn);
    AppState &state = m_services.state;
    TOracleSession &session = m_services.session;
    m_password = password;
    const QString login = session.logonUsername();
    m_nameToShow = m_services.context.displayName.isEmpty() ? login : m_services.context.displayName;
    const DataFileFolders folders = m_services.dataFileFolders();
    const bool dataFileExists = !folders.DataFolderOf(TypedLogin(login, folders).fileUserName).isEmpty();

    SignInMode mode = chooseSignInMode(m_onlineChoice, m_services.keyboard.shiftHeld(), dataFileExists);
    if (state.ClassMode) {
        if (!session.connected()) {
            // A failed log-on is only logged here; classModeSignIn then decides from the
            // connection and the data file.
            try {
                session.LogOn();
            } catch (const LecternError &error) {
                WriteLog(m_nameToShow + u" 连接服务失败 - "_s + error.text());
            }
        }
        switch (classModeSignIn(session.connected(), dataFileExists)) {
        case ClassModeOutcome::Refused:
            throw LecternError(kWrongNameOrPassword);
        case ClassModeOutcome::Online:
            mode = SignInMode::Online;
            break;
        case ClassModeOutcome::Offline:
            mode = SignInMode::Offline;
            break;
        }
    }
    // Set before the sign-in runs, so it keeps the chosen mode even when the sign-in throws.
    state.OfflinePreferred = mode == SignInMode::Offline;
    if (mode == SignInMode::Offline)
        signInOffline(folders, login);
    else
        signInOnline(folders, login);
}

std::unique_ptr<TQ8User> SignInController::newTeacherRecord(const DataFileFolders &folders, const QString &login,
                                                            bool offline) const
{
    const TypedLogin typed(login, folders);
    auto record = std::make_unique<TQ8User>(&m_services.teacher, &m_services.answerSaveHook);
    record->UserName = typed.userName;
    record->CompanyId = typed.companyId;
    record->Password = m_password;
    record->SetFileAccess(folders, m_password, offline);
    return record;
}

void SignInController::signInOffline(const DataFileFolders &folders, const QString &login)
{
    const QString dataFolder = folders.DataFolderOf(TypedLogin(login, folders).fileUserName);
    if (dataFolder.isEmpty())
        throw LecternError(kNoDataFile);
    std::unique_ptr<TQ8User> record = newTeacherRecord(folders, login, true);
    try {
        // A file that does not load and any error while loading both show as a wrong name or
        // password; the detail goes only to the log.
        if (!record->LoadFromFile(dataFolder))
            throw LecternError(kWrongNameOrPassword);
    } catch (const LecternError &error) {
        WriteLog(m_nameToShow + u" 从离线数据登录失败 - "_s + ProgramInfo::caption() + u'/' + error.text());
        throw LecternError(kWrongNameOrPassword);
    }

    SignedInTeacher &teacher = m_services.teacher;
    teacher.userId = record->Id;
    teacher.orgId = record->OrgId;
    teacher.realName = record->RealName;
    rememberNameToShow(m_services.context.displayName.isEmpty() ? record->UserName : m_services.context.displayName);
    // An offline sign-in carries no skip marker or duplicate-login warning from an earlier online
    // one.
    m_skipMarker.clear();
    m_duplicateLoginText.clear();
    WriteLog(m_nameToShow + u" 从离线数据登录成功 - "_s + ProgramInfo::caption());
    // The record is stored only after it has loaded, so a failed sign-in does not replace the
    // current record.
    m_record = std::move(record);
    m_services.state.SignedIn = true;
    showUploadMessage();
}

void SignInController::signInOnline(const DataFileFolders &folders, const QString &login)
{
    TOracleSession &session = m_services.session;
    try {
        const SessionOperations::SignInAnswer answer = SessionOperations(session).SignIn(login, m_computer);
        // The registration in the online-user list is the only work of the fresh session; the
        // heartbeat's own session sees the row only once it is committed.
        session.Commit();
        SignedInTeacher &teacher = m_services.teacher;
        teacher.userId = answer.userId;
        teacher.orgId = answer.orgId;
        teacher.realName = answer.realName;
        // The clock offset is measured against the database time the sign-in returned.
        m_services.clock.measureOffset([&answer] { return std::optional<OleDate>(answer.databaseTime); });
        m_onlineUserRowId = answer.duplicateCheckResult;
        m_broadcastMessage = answer.broadcastMessage;
        m_duplicateLoginText =
            answer.duplicateCheckMessage.isEmpty() ? QString() : kDuplicateLoginPrefix + answer.duplicateCheckMessage;
        // Once the skip marker is set it stays; otherwise the latest version reported is kept.
        if (m_skipMarker != kSkipMarker)
            m_skipMarker = answer.latestVersion;
        rememberNameToShow(m_nameToShow);
        WriteLog(m_nameToShow + u" 连接服务成功 - "_s + connectionLogText());
        m_services.state.SignedIn = true;
        if (m_services.state.ClassMode) {
            // In class mode the record is filled from the database through the shared session, not
            // from a file.
            std::unique_ptr<TQ8User> record = newTeacherRecord(folders, login, false);
            record->Id = int(answer.userId);
            record->Refresh(&session);
            m_record = std::move(record);
        }
    } catch (const LecternError &) {
        WriteLog(m_nameToShow + u" 连接服务失败 - "_s + connectionLogText());
        m_services.teacher.userId = 0;
        m_services.state.SignedIn = false;
        m_record.reset();
        session.LogOff();
        throw;
    }
    showUploadMessage();
}

QString SignInController::connectionLogText() const
{
    const QString machine =
        u"[IP=%1] [MACHINE=%2] [USER=%3]"_s.arg(m_computer.address, m_computer.name, m_computer.user);
    QString text = ProgramInfo::caption() + u'/' + machine + u'/' + m_services.session.logonDatabase();
    // The portal tag is added only when the program came from the web portal and has a session id.
    if (m_services.context.startedFromWebPortal && !m_services.context.sessionId.isEmpty())
        text += u"/自动从WEB登录"_s;
    return text;
}

void SignInController::rememberNameToShow(const QString &name)
{
    m_nameToShow = name;
    m_services.settings.main.lastLoginUser = name;
    m_services.settings.SaveMainSettings();
}

bool SignInController::SignInFromPage(const QString &user, const QString &password)
{
    TOracleSession &session = m_services.session;
    // Holding Shift sets the skip marker, which keeps AfterSignIn from starting the heartbeat.
    if (m_services.keyboard.shiftHeld())
        m_skipMarker = kSkipMarker;
    QString userName = user;
    const qsizetype at = user.indexOf(kLogonDatabaseSeparator);
    if (at >= 0) {
        userName = user.left(at);
        session.setLogonDatabase(user.mid(at + kLogonDatabaseSeparator.size()));
    }
    // Logging off first makes SignIn connect again with the new name, password and database.
    session.LogOff();
    session.setLogonUsername(userName);
    session.setLogonPassword(password);
    try {
        SignIn(password);
    } catch (const LecternError &error) {
        ++m_pageFailures;
        m_services.errors.HandleAppError(error.text());
        // The count runs across consecutive failures; a successful sign-in resets it to 0.
        if (m_pageFailures >= kMaxPageFailures) {
            m_services.dialogs.showMessage(ProgramInfo::kTitle, kTooManyFailures, Dialogs::Icon::Error);
            emit programMustEnd();
        }
        return false;
    }
    m_pageFailures = 0;
    // An offline sign-in without a record that has a positive id ends the program.
    if (m_services.state.OfflinePreferred && (!m_record || m_record->Id <= 0)) {
        emit programMustEnd();
        return false;
    }
    return true;
}

bool SignInController::signInWithContext()
{
    TOracleSession &session = m_services.session;
    const SignInContext &context = m_services.context;
    session.LogOff();
    session.setLogonUsername(context.loginName);
    session.setLogonPassword(context.password);
    if (!context.logonDatabase.isEmpty())
        session.setLogonDatabase(context.logonDatabase);
    SignIn(context.password);
    // The same test as after a page sign-in, but the result is returned instead of ending the
    // program; errors from SignIn pass through.
    return !m_services.state.OfflinePreferred || (m_record && m_record->Id > 0);
}

void SignInController::AfterSignIn()
{
    if (m_services.keyboard.shiftHeld())
        m_skipMarker = kSkipMarker;
    // The heartbeat runs only for an online sign-in outside class mode when the skip marker is not
    // set.
    if (m_skipMarker != kSkipMarker && !m_services.state.ClassMode && signedInOnline()) {
        startHeartbeat();
        if (!m_duplicateLoginText.isEmpty())
            m_services.dialogs.showMessage(ProgramInfo::kTitle, m_duplicateLoginText, Dialogs::Icon::Warning);
    }
    const double offset = m_services.clock.clockOffset();
    // The offset is in days and is compared without its sign.
    if (std::abs(offset) > kClockWarningDays)
        WriteLog(u"警告：本机时间与数据库时间相差太大（"_s + QString::number(offset) + u"天）"_s);
}

void SignInController::SignOut()
{
    AppState &state = m_services.state;
    SignInContext &context = m_services.context;
    if (m_portalBrowser)
        PortalAccess::PortalSignOut(*m_portalBrowser, context, QDateTime::currentDateTime());
    context.sessionId.clear();
    context.parameterWebServer.clear();
    context.isapiServer.clear();
    stopHeartbeat();
    if (state.SignedIn) {
        WriteLog(u"用户注销"_s);
        state.SignedIn = false;
    }
    m_record.reset();
    // Only an online sign-in with a live connection logs the session off.
    if (!state.OfflinePreferred && m_services.session.connected())
        m_services.session.LogOff();
    m_services.teacher = SignedInTeacher();
}

bool SignInController::RequireSignedIn()
{
    const AppState &state = m_services.state;
    QString refusal;
    // Not being signed in is checked first. An online sign-in outside class mode also needs a
    // portal session id.
    if (!state.SignedIn)
        refusal = kNotSignedIn;
    else if (!state.OfflinePreferred && !state.ClassMode && m_services.context.sessionId.isEmpty())
        refusal = kPortalPending;
    if (refusal.isEmpty())
        return true;
    m_services.dialogs.showMessage(ProgramInfo::kTitle, refusal, Dialogs::Icon::Information);
    return false;
}

void SignInController::ShowBroadcastMessage()
{
    if (!m_heartbeat)
        return;
    if (const std::optional<QString> message = m_heartbeat->takeUnshownMessage())
        m_services.dialogs.showMessage(ProgramInfo::kTitle, *message, Dialogs::Icon::Information);
}

void SignInController::SaveOffline(const QString &folder)
{
    if (!m_record)
        throw LecternError(kNotSignedIn);
    {
        // The record and its sheets are marked unmodified only after SaveToFile has returned.
        const AnswerUploadReport::OfflineSaveScope saving;
        m_record->SaveToFile(folder);
        m_record->Sheets().ClearModified(false);
        m_record->Modified = false;
    }
    showUploadMessage();
}

void SignInController::showUploadMessage()
{
    const QString message = AnswerUploadReport::takeMessageText();
    if (!message.isEmpty())
        m_services.dialogs.showMessage(ProgramInfo::kTitle, message, Dialogs::Icon::Information);
}

bool SignInController::signedInOnline() const
{
    return m_services.state.SignedIn && !m_services.state.OfflinePreferred;
}

qint64 SignInController::onlineUserRowId() const
{
    // While the heartbeat exists, its row id is the current one; otherwise the id saved at sign-in
    // or when the heartbeat stopped.
    return m_heartbeat ? m_heartbeat->rowId() : m_onlineUserRowId;
}

bool SignInController::heartbeatRunning() const
{
    return m_heartbeat && m_heartbeat->running();
}

void SignInController::startHeartbeat()
{
    // Stopping first saves the old thread's row id into m_onlineUserRowId, and the new
    // registration carries that id.
    stopHeartbeat();
    TOracleSession &shared = m_services.session;
    // The heartbeat gets its own session with the same name and database, and the password kept by
    // SignIn.
    std::unique_ptr<TOracleSession> own = m_services.newSession();
    own->setLogonUsername(shared.logonUsername());
    own->setLogonPassword(m_password);
    own->setLogonDatabase(shared.logonDatabase());
    THeartBeatThread::Registration registration {shared.logonUsername(), m_computer, m_onlineUserRowId,
                                                 m_broadcastMessage};
    m_heartbeat = std::make_unique<THeartBeatThread>(std::move(own), std::move(registration), m_heartbeatTiming);
    // Queued connections make the messages shown by this object's thread, not the heartbeat's.
    connect(m_heartbeat.get(), &THeartBeatThread::broadcastMessageChanged, this,
            &SignInController::broadcastMessageArrived, Qt::QueuedConnection);
    connect(
        m_heartbeat.get(), &THeartBeatThread::duplicateLoginFound, this,
        [this](const QString &text) {
            m_services.dialogs.showMessage(kDuplicateLoginTitle, kDuplicateLoginPrefix + text, Dialogs::Icon::Warning);
        },
        Qt::QueuedConnection);
    m_heartbeat->start();
}

void SignInController::stopHeartbeat()
{
    if (!m_heartbeat)
        return;
    m_heartbeat->stop();
    // The row id is read after the thread stops and before it is destroyed, so onlineUserRowId and
    // a later restart keep it.
    m_onlineUserRowId = m_heartbeat->rowId();
    m_heartbeat.reset();
}
