/*
 * Coordinates saving a teacher's data to the server from two sides: a background TQ8DataSyncThread
 * that calls step for its rounds, and the object's own thread, which signs in and out, uploads on
 * request and asks the teacher. Every database use holds the session token through TokenHold for a
 * scope and gives up when the token cannot be had in time. step hands each round to this object's
 * thread with a queued call and blocks until SyncStep is done, so the activity and teacher records
 * are touched only on that thread. m_state tracks whether offline data is pending: sign-in,
 * sign-out, device changes and a declined prompt reset it to Unknown, and SyncOfflineData
 * refreshes it. A failed final upload writes a backup data file and rethrows.
 */
#include "userdata/data_sync.h"

#include "core/diagnostic_log.h"
#include "core/dialogs.h"
#include "core/lectern_error.h"
#include "model/answer_upload_report.h"
#include "model/exam_activity.h"
#include "model/exam_answer_list.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/save_snapshot.h"
#include "storage/binary_ini_file.h"
#include "storage/q8_ora_db_ini_file.h"
#include "userdata/client_log.h"

#include <QBuffer>
#include <QScopeGuard>

#include <condition_variable>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

// Used both for the database save and for the in-memory copy in copyActivity.
const QString kActivitySection = u"Q8ExamActivity"_s;
// The thread's logon waits only this long for the session.
constexpr int kLogOnTokenWaitMs = 100;

// A copy of the activity through the offline file's own container, answers included.
void copyActivity(TQ8ExamActivity &source, TQ8ExamActivity &copy)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    TBinaryIniFile ini(buffer);
    source.SaveToIni(ini, kActivitySection);
    // Rewound so the load reads from the start of what was just saved.
    buffer.seek(0);
    copy.LoadFromIni(ini, kActivitySection);
}

} // namespace

// The session's token for a scope, when it could be had in time.
class DataSync::TokenHold
{
public:
    // The token is tried once, in the initialiser; m_held records whether the destructor must
    // release it.
    TokenHold(TOracleSession &session, int timeoutMs) : m_session(session), m_held(session.AcquireToken(timeoutMs)) {}
    ~TokenHold()
    {
        if (m_held)
            m_session.ReleaseToken();
    }
    TokenHold(const TokenHold &) = delete;
    TokenHold &operator=(const TokenHold &) = delete;

    bool held() const { return m_held; }

private:
    TOracleSession &m_session;
    const bool m_held;
};

// The wait window for the span of an upload the teacher waits for.
class DataSync::WaitScope
{
public:
    // waitEnded comes from the destructor, so an exception inside the scope still closes the wait
    // window.
    WaitScope(DataSync &sync, const QString &text) : m_sync(sync) { emit m_sync.waitStarted(text); }
    ~WaitScope() { emit m_sync.waitEnded(); }
    WaitScope(const WaitScope &) = delete;
    WaitScope &operator=(const WaitScope &) = delete;

private:
    DataSync &m_sync;
};

DataSync::DataSync(Dialogs &dialogs, TQ8LogList &clientLog, QString programTitle, DataSyncTiming timing)
    : m_dialogs(dialogs), m_clientLog(clientLog), m_programTitle(std::move(programTitle)), m_timing(timing),
      m_session(dialogs)
{
}

DataSync::~DataSync()
{
    // The thread is destroyed first, before the members its rounds use.
    StopSyncThread();
}

void DataSync::StartSyncThread()
{
    // A second start keeps the thread that is already running.
    if (!m_thread)
        m_thread = std::make_unique<TQ8DataSyncThread>(static_cast<SyncRounds &>(*this), m_timing.thread);
}

void DataSync::StopSyncThread()
{
    m_thread.reset();
}

void DataSync::SignedIn(TQ8User &teacher, const SyncAccount &account, DataFileFolders folders, bool classMode)
{
    m_teacher = &teacher;
    m_folders = std::move(folders);
    m_password = account.password;
    m_classMode = classMode;
    m_session.setLogonUsername(account.userName);
    m_session.setLogonPassword(account.password);
    m_session.setLogonDatabase(account.database);
    // Reset to Unknown, so the first round checks the new teacher's offline data.
    m_state = SyncState::Unknown;
    m_signedIn = true;
    StartSyncThread();
    m_thread->RequestSync();
}

void DataSync::SignedOut()
{
    m_signedIn = false;
    m_teacher = nullptr;
    m_currentSheet = nullptr;
    m_currentActivity = nullptr;
    m_state = SyncState::Unknown;
    // The client log is flushed while the session may still be connected, before it is logged off.
    flushClientLog();
    // Logs off only with the token, waiting finalTokenWaitMs; if a round holds the token longer,
    // the session stays connected.
    const TokenHold token(m_session, m_timing.finalTokenWaitMs);
    if (token.held() && m_session.connected())
        m_session.LogOff();
}

bool DataSync::logOn()
{
    // A short wait: a logon from the thread gives up rather than stall behind a long upload, and
    // false means try later.
    const TokenHold token(m_session, kLogOnTokenWaitMs);
    if (!token.held())
        return false;
    if (!m_session.connected())
        m_session.LogOn();
    return true;
}

// The round's saves run on this object's thread, which owns the records; the background
// thread waits for them unless it is asked to stop.
std::optional<int> DataSync::step(std::stop_token stop)
{
    struct Call
    {
        std::mutex mutex;
        std::condition_variable_any finished;
        bool done = false;
        std::optional<int> answers;
        std::optional<QString> error;
    };
    // Shared, so the lambda can still write its result after step has returned on a stop request.
    auto call = std::make_shared<Call>();
    // Queued, so the lambda runs on this object's thread even when step is called from the
    // background thread.
    QMetaObject::invokeMethod(
        this,
        [this, call] {
            std::optional<int> answers;
            std::optional<QString> error;
            try {
                answers = SyncStep();
            } catch (const LecternError &failure) {
                error = failure.text();
            } catch (const std::exception &) {
                // Other exceptions become an empty error text, which the caller still throws as a
                // LecternError.
                error = QString();
            }
            {
                const std::lock_guard lock(call->mutex);
                call->answers = answers;
                call->error = error;
                call->done = true;
            }
            call->finished.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(call->mutex);
    // The wait returns false when stop is requested before done; the queued call still runs later,
    // and its result is dropped.
    if (!call->finished.wait(lock, stop, [&] { return call->done; }))
        return std::nullopt;
    if (call->error)
        throw LecternError(*call->error);
    return call->answers;
}

void DataSync::flushClientLog()
{
    m_clientLog.Flush(m_session);
}

std::optional<int> DataSync::SyncStep()
{
    if (!m_teacher)
        return std::nullopt;
    const bool activityChanged = m_currentActivity && m_currentActivity->IsModified();
    // In class mode a changed activity goes only into the teacher's offline file, and the round
    // returns no count. This branch only raises Pending; it never calls SyncOfflineData.
    if (m_classMode) {
        if (activityChanged) {
            const TokenHold token(m_session, m_timing.tokenWaitMs);
            if (token.held())
                saveTeacherFile(*m_currentActivity);
        }
        if (m_teacher->HasPendingUpload())
            m_state = SyncState::Pending;
        return std::nullopt;
    }
    std::optional<int> written;
    if (activityChanged) {
        const TokenHold token(m_session, m_timing.tokenWaitMs);
        if (token.held())
            written = saveActivity(*m_currentActivity, 0);
    }
    // The offline check runs only while the state is Unknown, so after one check the rounds skip
    // it until something resets the state.
    if (m_state == SyncState::Unknown)
        SyncOfflineData(false);
    return written;
}

void DataSync::saveTeacherFile(TQ8ExamActivity &activity)
{
    const AnswerUploadReport::OfflineSaveScope offlineSave;
    m_teacher->SaveToFile({});
    activity.ClearModified(false);
}

int DataSync::saveActivity(TQ8ExamActivity &activity, int changedAnswers)
{
    // Answers written are counted as the growth of AnswerUploadReport's count during this call:
    // 120 before and 150 after gives 30.
    const int before = AnswerUploadReport::uploadedAnswers();
    auto written = [before] { return AnswerUploadReport::uploadedAnswers() - before; };
    TQ8OraDBIniFile db(m_session);
    SaveSnapshot snapshot;
    activity.KeepSaveState(snapshot);
    try {
        snapshot.run([&] {
            activity.SaveToDatabase(db, kActivitySection);
            // With changed answers and nothing written, the save stops before the commit: 12
            // changed and 0 written logs and throws, so the catch below rolls back.
            if (changedAnswers > 0 && written() == 0) {
                const QString text = u"上传数据失败，总数：%1，上传数: %2"_s.arg(changedAnswers).arg(written());
                WriteLog(text);
                throw LecternError(text);
            }
            db.Commit();
        });
    } catch (...) {
        try {
            // A failed rollback is swallowed, so the original exception, not the rollback's,
            // reaches the caller.
            db.Rollback();
        } catch (const LecternError &) {
            // The work is gone with its connection.
        }
        throw;
    }
    // Modified flags are cleared only after a successful commit, so a failed save is tried again
    // by the next round.
    activity.ClearModified(false);
    return written();
}

bool DataSync::SyncOfflineData(bool upload)
{
    if (!m_teacher || !m_session.connected())
        return false;
    const TokenHold token(m_session, m_timing.tokenWaitMs);
    if (!token.held())
        return false;
    // With nothing pending and nothing modified, the state becomes NoPending and no upload is
    // tried.
    if (!m_teacher->HasPendingUpload() && !m_teacher->IsModified()) {
        m_state = SyncState::NoPending;
        return false;
    }
    m_state = SyncState::Pending;
    // A check-only call stops after setting Pending; the result tells whether an upload ran.
    if (!upload)
        return false;

    OfflineUpload offlineUpload(m_session);
    offlineUpload.setStageHook(m_stageHook);
    const OfflineUpload::Result result = offlineUpload.Run(*m_teacher, {});
    // Summed across calls until UploadOfflineData reports the total and resets it.
    m_uploadedTotal += result.answers;
    if (!result.fileError.isEmpty()) {
        // The server has the records; the file keeps them pending until it can be saved.
        const QString text = u"数据已上传，但离线数据文件保存失败："_s + result.fileError;
        WriteLog(text);
        m_uploadWarnings += text + u"\r\n"_s;
        // The state stays Pending, so the next check offers the upload again.
        return true;
    }
    m_state = SyncState::Uploaded;
    return true;
}

void DataSync::connectForUpload()
{
    try {
        if (!m_session.connected())
            m_session.LogOn();
        else if (m_session.CheckConnection(false) == TOracleSession::kConnectionLost)
            throw LecternError(u"检查连接失败"_s);
    } catch (const LecternError &error) {
        // The detailed error goes to the log; the caller gets only the general connection message.
        WriteLog(kConnectFailed + error.text());
        throw LecternError(kConnectFailed);
    }
}

QString DataSync::UploadOfflineData()
{
    if (!m_teacher)
        throw LecternError(u"请先登录。"_s);
    {
        // The second waitStarted is emitted inside this scope, so one waitEnded follows both
        // messages.
        const WaitScope waiting(*this, u"正在连接服务器..."_s);
        connectForUpload();
        emit waitStarted(u"正在上传离线数据，请稍候..."_s);
        SyncOfflineData(true);
    }
    QString report;
    // The report is chosen in order: a count when anything went up, otherwise by the state; 37
    // uploaded records give the count message with 37.
    if (m_uploadedTotal > 0) {
        report = u"数据同步完成，共上传了%1条记录"_s.arg(int(m_uploadedTotal));
        m_uploadedTotal = 0;
    } else if (m_state == SyncState::NoPending) {
        report = u"数据同步：没有需要上传的数据"_s;
    } else if (m_state == SyncState::Unknown) {
        report = u"数据同步：没有找到离线数据"_s;
    } else {
        report = u"数据同步：已完成"_s;
    }
    if (!m_uploadWarnings.isEmpty()) {
        // Warnings of a partly failed save are added and then cleared, so each one is reported
        // once.
        report = QString(report + u"\r\n"_s + m_uploadWarnings).trimmed();
        m_uploadWarnings.clear();
    }
    WriteLog(report);
    return report;
}

bool DataSync::CheckUnsyncedOfflineData()
{
    // An already pending state needs no new check, and without a teacher there is nothing to
    // check.
    if (m_state == SyncState::Pending || !m_teacher)
        return HasUnsyncedOfflineData();
    try {
        SyncOfflineData(false);
    } catch (const LecternError &error) {
        WriteLog(u"检查同步出错："_s + error.text());
    }
    return HasUnsyncedOfflineData();
}

bool DataSync::UploadPrompt(bool leaving)
{
    // A prompt already open, no teacher, or a program that is ending lets the caller go on without
    // asking.
    if (m_prompting || !m_teacher || m_ending)
        return true;
    m_prompting = true;
    const auto done = qScopeGuard([this] { m_prompting = false; });
    if (!CheckUnsyncedOfflineData() || !m_session.connected())
        return true;
    const QString question = leaving
        ? u"检测到有未同步的离线数据，退出"_s + m_programTitle + u"前是否要将离线数据同步上传到服务器？"_s
        : u"检测到有未同步的离线数据，是否要将离线数据同步上传到服务器？"_s;
    switch (m_dialogs.askYesNoCancel(m_programTitle, question)) {
    case Dialogs::Choice::Yes:
        try {
            const QString report = UploadOfflineData();
            if (!report.isEmpty())
                m_dialogs.showMessage(m_programTitle, report, Dialogs::Icon::Information);
        } catch (const LecternError &error) {
            m_dialogs.showMessage(m_programTitle, error.text(), Dialogs::Icon::Error);
        }
        // Yes and No both let the caller go on; only Cancel returns false.
        return true;
    case Dialogs::Choice::No:
        // Declining resets the state, so a later check asks again.
        m_state = SyncState::Unknown;
        return true;
    case Dialogs::Choice::Cancel:
        break;
    }
    return false;
}

void DataSync::UploadActivity(TQ8ExamSheet &sheet, TQ8ExamActivity &activity, bool final)
{
    if (!activity.IsModified())
        return;
    // A call that is not final only registers the activity for the background rounds and asks for
    // a round now.
    if (!final) {
        m_currentSheet = &sheet;
        m_currentActivity = &activity;
        if (m_thread)
            m_thread->RequestSync();
        return;
    }
    // In class mode the final save goes to the teacher's file when the token is free; otherwise it
    // falls through to the database upload.
    if (m_classMode && m_teacher) {
        const TokenHold token(m_session, m_timing.tokenWaitMs);
        if (token.held()) {
            saveTeacherFile(activity);
            return;
        }
    }
    WriteLog(u"上传互动答题数据.."_s);
    const WaitScope waiting(*this, u"正在上传数据，请稍候..."_s);
    const TokenHold token(m_session, m_timing.finalTokenWaitMs);
    // Without the token the answers are backed up before the throw, so they survive the failure.
    if (!token.held()) {
        writeBackup(sheet, activity);
        throw LecternError(u"上传数据失败：无法获取数据处理令牌"_s);
    }
    const int changed = activity.Answers().ModifiedCount();
    int written = 0;
    try {
        // The modified count is passed, so a save that writes none of the changed answers counts
        // as failed.
        written = saveActivity(activity, changed);
    } catch (const LecternError &) {
        writeBackup(sheet, activity);
        throw;
    }
    WriteLog(u"上传数据完成，总数：%1，上传数: %2"_s.arg(changed).arg(written));
    // Only the activity registered for the rounds is forgotten; a different registered activity
    // stays.
    if (m_currentActivity == &activity)
        ForgetActivity();
}

void DataSync::ForgetActivity()
{
    m_currentSheet = nullptr;
    m_currentActivity = nullptr;
}

// The sheet with the activity, in a data file of its own beside the teacher's: each backup
// a new ".sav" file, so that the answers of a failed upload are never lost.
void DataSync::writeBackup(const TQ8ExamSheet &sheet, TQ8ExamActivity &activity) const
{
    if (!m_teacher)
        return;
    try {
        // The backup is a copy of the teacher under a prefixed user name, so SaveToFile writes it
        // to a file of its own rather than the teacher's.
        const std::unique_ptr<TQ8User> backup = m_teacher->Create();
        backup->Assign(m_teacher);
        backup->UserName = TQ8User::kBackupUserPrefix + m_teacher->FileUserName();
        backup->SetFileAccess(m_folders, m_password, true);
        TQ8ExamSheet *copy = backup->Sheets().Add();
        copy->Assign(&sheet, true);
        copyActivity(activity, *copy->Activities.Add());
        backup->SaveToFile({});
        WriteLog(u"互动答题数据已备份：%1"_s.arg(backup->UserName));
    } catch (const LecternError &error) {
        WriteLog(u"互动答题数据备份失败："_s + error.text());
    }
}

void DataSync::DeviceArrived()
{
    // The pending state is no longer known after a device change; an arrival with a connected,
    // signed-in session asks the teacher at once.
    m_state = SyncState::Unknown;
    if (m_session.connected() && m_teacher && !m_ending) {
        WriteLog(u"检查插入U盘同步..."_s);
        UploadPrompt(false);
    }
}

void DataSync::DeviceRemoved()
{
    m_state = SyncState::Unknown;
}
