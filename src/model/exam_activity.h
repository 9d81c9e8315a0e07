#pragma once

#include "core/ole_date.h"
#include "model/data_level.h"

#include <QString>

#include <memory>

class AnswerSaveHook;
class IniFile;
class SaveSnapshot;
struct SignedInTeacher;
class TOraDBIniFile;
class TQ8C_Class;
class TQ8ExamAnswerList;

// One run of an exam sheet with one class: "随堂互动" or "随堂测试". It carries the answers
// and a copy of the class as it was. Answers() and ExamClass() point by default at a list
// and a class the activity owns; the session may point them at its own live objects,
// which the activity then neither owns nor frees. The activity stamps the signed-in
// teacher as its creator and hands the teacher and the answer-save hook to its own list.
class TQ8ExamActivity
{
public:
    static inline const QString kDatabaseSection = QStringLiteral("TQ8ExamActivity");
    static inline const QString kRunOverTag = QStringLiteral("[RUNOVERED]");
    static inline const QString kInteractiveType = QStringLiteral("随堂互动");
    static inline const QString kTestType = QStringLiteral("随堂测试");
    // What the server answers when an activity with the same Memo was already stored.
    static constexpr int kAlreadyUploaded = -555;

    explicit TQ8ExamActivity(const SignedInTeacher *teacher = nullptr, const AnswerSaveHook *answerSaveHook = nullptr);
    virtual ~TQ8ExamActivity();
    TQ8ExamActivity(const TQ8ExamActivity &) = delete;
    TQ8ExamActivity &operator=(const TQ8ExamActivity &) = delete;

    virtual std::unique_ptr<TQ8ExamActivity> Create() const;
    // Defaults for every persisted field (a new GUID in Memo) and clears the class;
    // Answers, Modified, UDataModified and LocalOnly are left alone.
    virtual void Clear();
    // Every persisted field but UDataModified; no source resets like Clear.
    virtual void Assign(const TQ8ExamActivity *source);
    // The fields, then the answers and the class (with the database container, by
    // their own statements).
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    // Nothing for LocalOnly; with the database container: SaveToDatabase.
    virtual void SaveToIni(IniFile &ini, const QString &section);
    // Database container required. Writes the activity when Modified (a new one with
    // answers always, so that they have a row to belong to), then its answers and class
    // groups, and tells the server once that the activity has ended. The caller commits;
    // on a failure the activity, its answers and groups get back what they had pending.
    virtual void SaveToDatabase(IniFile &ini, const QString &section);
    // What a database save of the activity changes, answers and groups included.
    void KeepSaveState(SaveSnapshot &snapshot);

    TQ8ExamAnswerList &Answers() const { return *m_answers; }
    TQ8C_Class &ExamClass() const { return *m_examClass; }
    // nullptr points back at the owned objects.
    void SetAnswers(TQ8ExamAnswerList *answers);
    void SetExamClass(TQ8C_Class *examClass);

    void SetModified(bool on);
    // An activity without answers never counts as modified by its own fields.
    bool IsModified() const;
    void ClearModified(bool keep);
    bool HasPendingUpload() const;
    void PrepareUpload(bool on);

    // When the answers came in: one time, a day with two times, or two dates with times.
    QString TimeRangeText() const;

    int Id = 0;
    int SheetID = 0;
    int ClassID = 0;
    QString Caption;
    QString TypeName;
    QString Memo;
    int CurrentQuestion = 0;
    int OrgId = 0;
    int Creator = 0;
    OleDate CreateDate;
    quint8 DataLevel = DataLevel::New;
    quint8 ExamStatus = 0; // 1 once the activity has ended
    bool UDataModified = false;

    // Transient.
    bool Modified = false;
    bool LocalOnly = false; // an instant activity that is never stored

private:
    // False when the server already holds this activity (another copy uploaded it).
    bool writeActivityRow(TOraDBIniFile &db);
    void saveToDatabase(TOraDBIniFile &db, const QString &section);
    void tellServerEnded(TOraDBIniFile &db);

    const SignedInTeacher *m_teacher = nullptr;
    const AnswerSaveHook *m_answerSaveHook = nullptr;
    std::unique_ptr<TQ8ExamAnswerList> m_ownAnswers;
    std::unique_ptr<TQ8C_Class> m_ownExamClass;
    TQ8ExamAnswerList *m_answers = nullptr;
    TQ8C_Class *m_examClass = nullptr;
    // The server has been told that the activity ended (or loaded it ended, or holds the
    // uploaded copy of an ended one), so that later saves do not tell it again.
    bool m_endReported = false;
};
