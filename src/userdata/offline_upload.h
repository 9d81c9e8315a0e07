#pragma once

#include <QString>

#include <functional>

class SaveSnapshot;
class TOracleSession;
class TQ8OraDBIniFile;
class TQ8User;

// The upload of what a teacher's offline data file holds that the school's server does not:
// the groups of the activities' classes, the students whose pods changed, and every
// activity with changes, with its answers. The whole upload is one transaction on the
// session it is given: when any part fails, nothing is committed and every record gets
// back the pending state it had, so that the next upload repeats all of it. After the
// commit the data file is saved again; when that fails the upload stands, the file still
// shows the records as pending, and the server takes their next upload as a repeat.
// The caller holds the session's token and runs it on the thread that owns the record.
class OfflineUpload
{
public:
    static inline const QString kForceHint = QStringLiteral("\r\n注：同步时按住CTRL键可强制上传。");

    // Points of the upload where tests plant their faults.
    enum class Stage { ActivitySaved, BeforeCommit, Committed };
    using StageHook = std::function<void(Stage)>;
    // One line per activity uploaded.
    using Progress = std::function<void(const QString &line)>;

    struct Result
    {
        int answers = 0;     // answers written
        int activities = 0;  // activities with changes written
        QString fileError;   // the data file could not be saved again after the commit
    };

    explicit OfflineUpload(TOracleSession &session) : m_session(session) {}

    void setStageHook(StageHook hook) { m_stageHook = std::move(hook); }
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Saves the data file into folder first when it has pending uploads (see
    // TQ8User::SaveToFile for the folder), then uploads. Conflicts the answers report fail
    // the upload with their text and the hint about the Ctrl key.
    Result Run(TQ8User &user, const QString &folder);

private:
    void keepState(TQ8User &user, SaveSnapshot &snapshot) const;
    void uploadAll(TQ8User &user, TQ8OraDBIniFile &db, Result &result);
    void stage(Stage stage) const;

    TOracleSession &m_session;
    StageHook m_stageHook;
    Progress m_progress;
};
