#pragma once

#include "core/ole_date.h"
#include "model/data_level.h"
#include "model/exam_comment.h"

#include <QString>

class AnswerSaveHook;
class IniFile;
class SaveSnapshot;
struct SignedInTeacher;
class TBinaryIniFile;
class TOraDBIniFile;

// One student's answer to one question in one activity. An answer whose text names a
// picture or a recording carries that file to the database after its row is written.
// The list that creates an answer hands it the signed-in teacher, whom it stamps as its
// creator, and the hook its database save asks; an answer made without them stamps nobody
// and saves unasked.
class TQ8ExamAnswer
{
public:
    static inline const QString kDatabaseSection = QStringLiteral("TQ8ExamAnswer");

    explicit TQ8ExamAnswer(const SignedInTeacher *teacher = nullptr, const AnswerSaveHook *saveHook = nullptr);
    // A record that LoadFromIni is about to fill completely: none of Clear's defaults is
    // made, the creation time above all (a clock reading for every answer of a file).
    struct ToBeLoaded
    {
    };
    TQ8ExamAnswer(ToBeLoaded, const SignedInTeacher *teacher, const AnswerSaveHook *saveHook);
    virtual ~TQ8ExamAnswer() = default;
    TQ8ExamAnswer(const TQ8ExamAnswer &) = delete;
    TQ8ExamAnswer &operator=(const TQ8ExamAnswer &) = delete;

    // Defaults for every persisted field but UDataModified; the teacher's ids, ServerNow.
    virtual void Clear();
    // Every persisted field but UDataModified; no source resets like Clear.
    virtual void Assign(const TQ8ExamAnswer *source);
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    // The same as LoadFromIni, with every value read inline: a file holds answers by the
    // ten thousand.
    void LoadFromBinary(TBinaryIniFile &ini);
    // With the database container: SaveToDatabase.
    virtual void SaveToIni(IniFile &ini, const QString &section);
    // Only when Modified; asks the answer-save hook first (a refused answer is left as it
    // is and the hook not told). The caller commits.
    virtual void SaveToDatabase(IniFile &ini, const QString &section);

    void SetModified(bool on);
    void PrepareUpload(bool on);

    // What a database save of the answer changes.
    void KeepSaveState(SaveSnapshot &snapshot);
    // The row was written (rowId: the id the server answered): the media file is uploaded,
    // a new answer takes the id, the level becomes stored and the uploaded-answers count grows.
    void ApplySaved(TOraDBIniFile &db, int rowId);

    int Id = 0;
    int QuestionId = 0;
    int StudentId = 0;
    QString Answer;
    OleDate FirstAnsTime;
    OleDate LastAnsTime;
    int AnsCount = 0; // re-answers after the first
    bool IsRight = false;
    double Score = 0;
    QString Memo;
    int Orgid = 0;
    OleDate CreateDate;
    int ActiveTestId = 0;
    int Creator = 0;
    quint8 DataLevel = DataLevel::Stored;
    bool UDataModified = false;

    // Transient.
    bool Modified = false;
    bool SavedToDatabase = false; // the last database save wrote this answer
    ExamCommentList CommentList;

private:
    const SignedInTeacher *m_teacher = nullptr;
    const AnswerSaveHook *m_saveHook = nullptr;
};
