#pragma once

#include "core/ole_date.h"
#include "model/data_level.h"
#include "model/exam_activity_list.h"
#include "model/exam_question_list.h"
#include "model/question_view.h"

#include <QList>
#include <QMutex>
#include <QRect>
#include <QString>

#include <memory>

class AnswerSaveHook;
class IniFile;
class QFont;
class SaveSnapshot;
struct SignedInTeacher;
class TOraDBIniFile;

// An exam sheet: its header, the questions it owns and the activities run with it. It
// loads and saves itself to the three ini containers; the database save writes the
// header, then the questions and the activities, and leaves the commit to the caller.
// The sheet stamps the signed-in teacher as its creator and hands the teacher to its
// question and activity lists, the answer-save hook to its activity list.
class TQ8ExamSheet
{
public:
    static inline const QString kVerifyTag = QStringLiteral("Q8Sheet");
    // Courseware sheets load their questions without stems, rich content and attachments.
    static inline const QString kCoursewareType = QStringLiteral("互动课件");
    static inline const QString kDatabaseSection = QStringLiteral("TQ8ExamSheet");
    static inline const QString kQuestionSection = QStringLiteral("TQ8ExamQuestion");
    static inline const QString kQuestionsSuffix = QStringLiteral("Questions");
    // Spelled so in every stored file.
    static inline const QString kActivitiesSuffix = QStringLiteral("Activitys");
    static constexpr double kDefaultQuesScore = 10.0;
    static constexpr int kDefaultTimeLimitSeconds = 20;

    explicit TQ8ExamSheet(const SignedInTeacher *teacher = nullptr, const AnswerSaveHook *answerSaveHook = nullptr);
    virtual ~TQ8ExamSheet();
    TQ8ExamSheet(const TQ8ExamSheet &) = delete;
    TQ8ExamSheet &operator=(const TQ8ExamSheet &) = delete;

    virtual std::unique_ptr<TQ8ExamSheet> Create() const;
    // Header defaults, transient texts emptied, ShowSlides on, no questions or activities.
    virtual void Clear();
    // Clear, then the header (Id and DataLevel included), LayoutRect and LockPassword;
    // with questions, copies of them that keep their ids. Activities are not copied.
    virtual void Assign(const TQ8ExamSheet *source, bool withQuestions);
    // From the database container the header is the current row; the questions and the
    // activities come from their own statements ("TQ8ExamQuestion", "TQ8ExamActivity"),
    // which the container may skip.
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    // To the database container: SaveToDatabase.
    virtual void SaveToIni(IniFile &ini, const QString &section);
    // Database container required. Writes a modified header (never for LibraryOnly; a
    // new sheet takes the next sheet code first), then the questions and the
    // activities. Nothing is committed: the save is one unit, and on a failure the
    // header, every question, activity, answer and group get back what they had pending.
    virtual void SaveToDatabase(IniFile &ini, const QString &section);
    // What a database save of the sheet changes, down to the answers and groups.
    void KeepSaveState(SaveSnapshot &snapshot);

    bool IsModified() const;
    void ClearModified(bool keep);
    // Prepares a copy to be stored as a new sheet by the signed-in teacher, with new rows
    // for its questions.
    void MarkAsNew();
    // The next code of the server's sheet-code counter; preview only shows it.
    void NextSheetCode(TOraDBIniFile &db, bool preview);

    // Composite parents never count in the totals.
    double TotalScore() const;
    int TotalTime() const;
    int CurrentSetTime() const;
    // "hh:mm:ss", "mm:ss" or the seconds followed by "秒".
    static QString DurationText(int seconds);
    // The sheet's text for lists and the design preview.
    QString Summary() const;
    // Lays out the summary and below it every question for the design preview.
    void Measure(const QFont &canvas);

    // With n > 1 every n-th question starts a screen page; else none does.
    void MarkPages(int n);
    // The page that starts at the current question, n questions at most.
    void BuildPageSet(int n);
    // The current composite parent and its sub-questions.
    void BuildCompositeSet();

    // Appends the numbered questions of questionText and applies the answer list (numbered,
    // or letters in list order). Empty patterns select QuestionText's defaults. Problems are
    // collected in errors, each followed by a blank line; throws only for text without any
    // question number and for a pattern that cannot number anything.
    void ParseQuestionText(const QString &questionText, const QString &answerText, const QString &questionPattern,
                           const QString &answerPattern, const QString &options, QString &errors);

    bool HasMultiCharAnswers() const;
    bool HasFreeTextQuestions() const;
    bool HasAttachments() const;
    bool HasPendingUpload() const;
    void PrepareUpload(bool on);

    bool Lock(int timeoutMs) { return m_recordLock.tryLock(timeoutMs); }
    void Unlock() { m_recordLock.unlock(); }

    // Persisted header, in the order written.
    int Id = 0;
    QString Title = QStringLiteral("请修改试卷名称");
    QString SheetCode;
    QString TypeName;
    QString CourseName;
    QString SectionName;
    bool ShareMode = false;
    OleDate CreateDate;
    int Orgid = 0;
    QString GradeName;
    int Creator = 0;
    quint8 DataLevel = DataLevel::New;
    QString SchoolName;
    int QuesCount = 0;
    int QuesPerScreen = 0; // 0 or 1: one question per screen
    double QuesScore = kDefaultQuesScore;
    int DefTimeLimit = kDefaultTimeLimitSeconds; // seconds
    QString Comments = QStringLiteral("选择题，请选择合适的答案。");
    QString DisplayTemplate; // background picture
    QString CreatorName;

    TQ8ExamQuestionList Questions;
    TQ8ExamActivityList Activities;
    // The questions the session shows together; owned by Questions, which takes a deleted
    // question out of it.
    QuestionView CurrentSet;

    // Transient.
    bool Modified = false;
    bool LibraryOnly = false; // a carrier of library questions: the header is never stored
    // Loads only these questions from the database; empty loads all.
    QList<int> QuestionIds;
    bool ShowSlides = true;
    // Filled by the session and the presentation and copied into terminal messages.
    QString QuesTypeOverride;
    QString PageNo;
    QString PageCount;
    QString PageInfo;
    QString FileServer;
    QString LockPassword;
    QString DisplayText;
    QRect LayoutRect{QPoint(0, 0), QPoint(500, 255)};

private:
    void assignHeader(const TQ8ExamSheet &source);
    void loadHeader(IniFile &ini, const QString &section);
    void saveHeader(IniFile &ini, const QString &section);
    void loadChildren(IniFile &ini, const QString &section);
    void loadChildrenFromDatabase(TOraDBIniFile &db, const QString &section);
    void writeHeaderRow(TOraDBIniFile &db);
    void adoptChildren();

    const SignedInTeacher *m_teacher = nullptr;
    const AnswerSaveHook *m_answerSaveHook = nullptr;
    QMutex m_recordLock;
};
