#pragma once

#include "dbclient/oracle_session.h"
#include "userdata/activity_uploads.h"
#include "userdata/data_sync_thread.h"
#include "userdata/offline_upload.h"
#include "userdata/q8_user.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class Dialogs;
class TQ8ExamActivity;
class TQ8ExamSheet;
class TQ8LogList;

// Whether the signed-in teacher's offline data file holds what the server does not.
enum class SyncState : int {
    Unknown = 0,
    NoPending = 1,
    Pending = 2,
    Uploaded = 3, // uploaded in this run
};

struct DataSyncTiming
{
    TQ8DataSyncThread::Timing thread;
    // The automatic saves wait this long for the session.
    int tokenWaitMs = 200;
    // The upload at the end of an activity waits this long.
    int finalTokenWaitMs = 10'000;
};

// How the synchronisation logs on: the signed-in teacher's account.
struct SyncAccount
{
    QString userName;
    QString password;
    QString database; // the address text of the sign-in
};

// Brings what the classroom recorded to the school's server: the running activity's
// answers in the background, the offline data file's pending records when the teacher asks
// (or answers the question at exit or when a stick is plugged in), and the activity at its
// end, with a backup file when that upload fails. It lives on the user-interface thread,
// which owns the teacher record: the background thread only waits, logs on and sends the
// client log, and hands every save of the records to this object's thread. Uploads run on
// a database session of their own, so that the user-interface thread's work on the
// program's session never commits or rolls back part of an upload.
class DataSync final : public QObject, public ActivityUploads, private SyncRounds
{
    Q_OBJECT

public:
    static inline const QString kConnectFailed = QStringLiteral("连接服务器失败，可能是网络连接已断开。");

    DataSync(Dialogs &dialogs, TQ8LogList &clientLog, QString programTitle, DataSyncTiming timing = {});
    ~DataSync() override;

    // The teacher record stays the caller's and must live until SignedOut; folders are
    // where its file lies (backups go beside it). Starts the thread at the first sign-in.
    void SignedIn(TQ8User &teacher, const SyncAccount &account, DataFileFolders folders, bool classMode);
    // Forgets the teacher and the running activity, sends the client log, logs off.
    void SignedOut();
    // From now on no question is asked.
    void ProgramEnding() { m_ending = true; }
    void StartSyncThread();
    void StopSyncThread();

    // One automatic round: the running activity's answers (to the server, or in class mode
    // to the data file), then the detection of pending offline data. The answers written,
    // nothing when nothing went to the server.
    std::optional<int> SyncStep();
    // Detects (false) or uploads (true) the data file's pending records; true after an upload.
    bool SyncOfflineData(bool upload);
    // The teacher's upload: its report text. Throws the teacher's error.
    QString UploadOfflineData();
    // The question at exit (leaving) or when a stick is plugged in; false when the teacher
    // cancels what the caller was about to do.
    bool UploadPrompt(bool leaving);
    // The session's activity: registered while it runs (final false), uploaded at its end.
    // Throws the teacher's error when the final upload fails; a backup file then holds it.
    void UploadActivity(TQ8ExamSheet &sheet, TQ8ExamActivity &activity, bool final) override;
    // The session closed its activity without an upload.
    void ForgetActivity() override;
    void DeviceArrived();
    void DeviceRemoved();

    SyncState State() const { return m_state; }
    bool HasUnsyncedOfflineData() const { return m_state == SyncState::Pending; }
    // Looks at the data file first when it has not been looked at since the state was
    // reset (the question at exit asks only when this is true). Never logs on: the
    // thread's first round, at sign-in, does, so that leaving without a network never waits.
    bool CheckUnsyncedOfflineData();
    int UploadedTotal() const { return m_uploadedTotal; }
    TOracleSession &Session() { return m_session; }
    TQ8DataSyncThread *Thread() const { return m_thread.get(); }
    // For tests: faults planted at the stages of an offline upload.
    void SetUploadStageHook(OfflineUpload::StageHook hook) { m_stageHook = std::move(hook); }

signals:
    // The teacher waits for an upload: the wait window shows the text (a later text
    // replaces it) until waitEnded.
    void waitStarted(const QString &text);
    void waitEnded();

private:
    class TokenHold;
    class WaitScope;

    bool signedIn() const override { return m_signedIn; }
    bool connected() const override { return m_session.connected(); }
    bool logOn() override;
    std::optional<int> step(std::stop_token stop) override;
    void flushClientLog() override;

    // The activity through the database container, committed; answers the answers written.
    // With changed answers of which none was written nothing is committed.
    int saveActivity(TQ8ExamActivity &activity, int changedAnswers);
    // Class mode: the activity's answers go into the teacher's data file.
    void saveTeacherFile(TQ8ExamActivity &activity);
    void writeBackup(const TQ8ExamSheet &sheet, TQ8ExamActivity &activity) const;
    void connectForUpload();

    Dialogs &m_dialogs;
    TQ8LogList &m_clientLog;
    const QString m_programTitle;
    const DataSyncTiming m_timing;
    TOracleSession m_session;
    OfflineUpload::StageHook m_stageHook;

    // Used on the user-interface thread only.
    TQ8User *m_teacher = nullptr;
    TQ8ExamSheet *m_currentSheet = nullptr;
    TQ8ExamActivity *m_currentActivity = nullptr;
    DataFileFolders m_folders;
    QString m_password;
    bool m_classMode = false;
    bool m_prompting = false;
    QString m_uploadWarnings;

    std::atomic<bool> m_signedIn = false;
    std::atomic<bool> m_ending = false;
    std::atomic<SyncState> m_state = SyncState::Unknown;
    std::atomic<int> m_uploadedTotal = 0;
    std::unique_ptr<TQ8DataSyncThread> m_thread; // last: stopped before the members it uses go
};
