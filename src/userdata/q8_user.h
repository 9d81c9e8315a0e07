#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class AnswerSaveHook;
class IniFile;
class TOracleSession;
class TQ8CoursePlanList;
class TQ8ExamSheetList;
class TQ8MediaFileList;
struct SignedInTeacher;

// Where teachers' data files lie and what the program copies onto a stick with them.
struct DataFileFolders
{
    QString removableInstallFolder; // the install folder on the stick; empty without one
    QString programFolder;
    QString programPath; // the running program's file

    // The folder whose "data" folder holds the login's file: the stick's, else the disk's;
    // empty when neither holds one.
    QString DataFolderOf(const QString &login) const;
    // The spelling of login that its data file was saved under. The server accepts a login
    // in any letter case, but a file's name and key keep the spelling of its save: a login
    // typed in another case is answered with that spelling. The login itself when a file
    // has its exact spelling or none matches.
    QString StoredLogin(const QString &login) const;
};

// The teacher's own record and everything the program keeps for them offline: the exam
// sheets with their questions and activities, the course plans with their classes and the
// media files the sheets name. It is saved into one encrypted file per teacher (on a stick
// with a copy of the program, or on the disk), which the offline sign-in opens with the
// teacher's name and password.
class TQ8User
{
public:
    // Progress of a long save: the text the wait window shows.
    using StatusText = std::function<void(const QString &text)>;
    // Files of users whose name begins with this are backups: each save keeps a new file.
    static inline const QString kBackupUserPrefix = QStringLiteral("SAVEBK_");

    explicit TQ8User(const SignedInTeacher *teacher = nullptr, const AnswerSaveHook *answerSaveHook = nullptr);
    virtual ~TQ8User();
    TQ8User(const TQ8User &) = delete;
    TQ8User &operator=(const TQ8User &) = delete;

    virtual std::unique_ptr<TQ8User> Create() const;
    // The keys, the sheets and the course plans; the media files stay.
    virtual void Clear();
    // The keys and the course plans; no source clears.
    virtual void Assign(const TQ8User *source);
    // With the database container the sheets and course plans come by their own
    // statements and no media files are read.
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    virtual void SaveToIni(IniFile &ini, const QString &section);

    bool IsModified() const;
    void SetModified(bool on);
    bool HasPendingUpload() const;
    void PrepareUpload(bool on);
    // Appends empty new sheets ("空白") until there are n.
    void EnsureSheetCount(int n);

    // Set by the sign-in: where the files lie, the password that keys them and whether
    // the program works offline (then saving copies no program files).
    void SetFileAccess(DataFileFolders folders, QString password, bool offline);
    // The name that names and keys the file: the login name, without the "@[company]"
    // that an online refresh adds to UserName, so that the teacher opens the file offline
    // with the name they type.
    QString FileUserName() const;
    QString DataFilePath(const QString &folder) const;

    // Writes the file into folder's "data" folder (empty: where the teacher's file lies,
    // else the program's folder). The previous file is kept as ".bak" (backup users: each
    // save a new ".sav") and replaced only by a complete new one.
    void SaveToFile(const QString &folder, const StatusText &status = {});
    // False when there is no file, or it has not changed since the last load. A wrong
    // password fails with "密钥验证失败"; any failure leaves the record as it was.
    bool LoadFromFile(const QString &folder);
    // Reads the data file at path, whatever its name, with the record's name and password.
    void ReadDataFile(const QString &path);
    // The teacher's record from the school database; "@[company]" is added to UserName.
    void LoadFromServer(TOracleSession &session, int userId);
    // The file (failures only logged), then the server's record when connected.
    void Refresh(TOracleSession *session);
    // Copies the program's folder next to targetProgramPath, leaving out uninstallers,
    // updates, logs and data files, and files already there with the same time.
    void CopyProgramTo(const QString &targetProgramPath, const StatusText &status) const;

    TQ8ExamSheetList &Sheets() const { return *m_sheets; }
    TQ8CoursePlanList &CoursePlans() const { return *m_coursePlans; }
    TQ8MediaFileList &MediaFiles() const { return *m_mediaFiles; }

    bool Modified = false;
    int Id = 0;
    QString UserName;
    QString Password;
    QString RealName;
    int OrgId = 0;
    QString CompanyId;
    int DepId = 0;
    QString DepName;
    QDateTime LoadedFileTime;

private:
    void takeContentOf(TQ8User &other);

    const SignedInTeacher *m_teacher = nullptr;
    const AnswerSaveHook *m_answerSaveHook = nullptr;
    std::unique_ptr<TQ8ExamSheetList> m_sheets;
    std::unique_ptr<TQ8CoursePlanList> m_coursePlans;
    std::unique_ptr<TQ8MediaFileList> m_mediaFiles;
    DataFileFolders m_folders;
    QString m_password;
    bool m_offline = false;
};
