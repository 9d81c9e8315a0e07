#pragma once

#include "core/ole_date.h"
#include "storage/statement_runner.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

// The named database operations of the windows and records, one routine per operation,
// each running its statement of the catalogue on the shared session. Operations that
// the program commits at once say so.
class DatabaseOperations
{
public:
    // The sign-in's time window of the duplicate check: 210 seconds, in days.
    static constexpr double kSignInWindowDays = 210.0 / 86400.0;
    static constexpr int kClientLogTokenWaitMs = 100;
    static constexpr int kDownloadPieceBytes = 4096;
    static inline const QString kUnknownComputer = QStringLiteral("Unkown");

    explicit DatabaseOperations(TOracleSession &session) : m_statements(session) {}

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

    // Only when activityId <= 0: the newest live interactive or test activity.
    void LatestActivity(qint64 sheetId, qint64 classId, qint64 &activityId, QString &typeName);

    struct QuestionDefaultValues
    {
        double score = 0;
        int timeLimit = 0;
        int qno = 1;
        QString groupName;
    };
    QuestionDefaultValues QuestionDefaults(qint64 sheetId, qint64 groupId);
    struct SheetDefaults
    {
        double score = 0;
        int timeLimit = 0;
    };
    SheetDefaults SheetDefaultsOfQuestion(qint64 questionId);
    int NextSubQuestionNo(qint64 parentId);
    struct LibraryShare
    {
        int shareMode = 0;
        qint64 id = 0; // the type id, or the question id
    };
    LibraryShare LibraryQuestionInfo(qint64 id);
    LibraryShare LibraryQuestionShare(qint64 id);

    void EndActivity(qint64 id); // commits
    struct ActivityCount
    {
        int count = 0;
        qint64 latestId = 0;
    };
    ActivityCount ActivityCountAndLatest(qint64 sheetId, qint64 classId);
    void UpdateAnswerKey(qint64 questionId, const QString &answer); // commits
    void EndActivityOfType(qint64 id, const QString &typeName);

    // Nothing when the session is not connected.
    std::optional<OleDate> DatabaseNow();
    // Only when connected and the session's token is free within 100 ms; commits.
    bool UploadClientLog(const QStringList &lines, const QList<qint64> &creators);
    // Stores the radio settings when no other class uses the address key; commits.
    bool StoreRadioForClass(qint64 classId, int channel, const QString &address, const QString &addressKey);
    QString NextSheetCode(bool preview);

    // Rows of a list statement: binds typed by their names' first two letters ("i_"
    // integer, "f_" float, "d_" date, else text); each row is [name], [name, flag, value]
    // or [name, flag, value, flag, ended] by the columns of the first row.
    QList<QVariantList> NameValueRows(const QString &statement, const QStringList &bindNames,
                                      const QVariantList &bindValues);

    struct NamedId
    {
        QString name;
        qint64 id = 0;
        friend bool operator==(const NamedId &, const NamedId &) = default;
    };
    QList<NamedId> EditionTree();
    QList<NamedId> GradesForTeacher(qint64 userId);
    QList<NamedId> CoursesForTeacher(qint64 userId);

    bool DownloadAnswerContent(qint64 answerId, const QString &fileName);

    struct QuestionGroup
    {
        QString caption;
        qint64 id = 0;
        int score = 0;
        int timeLimit = 0;
    };
    QList<QuestionGroup> QuestionGroups(qint64 sheetId);
    void ChangeQuestionSection(qint64 id, qint64 userId, const QString &knowledgePoint); // commits
    void ResortQnoBeforeInsert(qint64 questionId, int count);
    struct QuestionType
    {
        QString entry; // id "=" name
        QString relaInfo;
    };
    QList<QuestionType> QuestionTypesForType(qint64 typeId);
    QList<QuestionType> QuestionTypesForSheet(qint64 sheetId);
    bool SheetHasActivities(qint64 sheetId);
    void DeleteSheetNow(qint64 id); // commits
    qint64 AttachmentSizes(const QList<qint64> &questionIds);

    enum class AttachmentTable { Question, Courseware };
    // Progress of a download: the text and the percentage; answers false to cancel.
    using DownloadProgress = std::function<bool(const QString &text, int percent)>;
    struct DownloadRequest
    {
        qint64 id = 0;
        AttachmentTable table = AttachmentTable::Question;
        QString questionNo;
        int count = 1;         // files of the whole download
        int index = 1;         // this file's number
        QString caption;       // "#PERCENT" in it shows the percentage
        qint64 totalSize = 0;  // of all files, when known
        qint64 doneBefore = 0; // bytes of the files before this one
    };
    // Downloads into a new file of the temporary folder's Q8C folder; answers its path,
    // or nothing when there is no such attachment. A cancelled copy leaves the part.
    std::optional<QString> DownloadAttachment(const DownloadRequest &request, const DownloadProgress &progress);
    // The first free name for the stored name in folder: "a.doc", "a[0].doc", "a[1].doc"...
    static QString freeFileName(const QString &folder, const QString &storedName);

    // kind 0 schools, 1 grades, 2 subjects of the teacher's course plans, 3 sheet categories.
    QStringList ListForTeacher(qint64 userId, int kind);

private:
    QList<NamedId> namedIds(const QString &statement, qint64 userId);
    QList<QuestionType> questionTypes(const QString &statement, const QString &bindName, qint64 id);

    StatementRunner m_statements;
};
