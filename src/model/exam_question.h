#pragma once

#include "core/ole_date.h"
#include "model/data_level.h"
#include "model/exam_comment.h"
#include "model/question_type.h"

#include <QMutex>
#include <QRect>
#include <QString>

#include <memory>

class IniFile;
class SaveSnapshot;
struct SignedInTeacher;
class TBinaryIniFile;
class TOraDBIniFile;
class TQ8QuesKPointList;

// One question of an exam sheet or of the question library: the record that loads and
// saves itself to the three ini containers and carries its pending database operation.
// Knowledge points and attachments beyond the media file text live elsewhere. The list
// that creates a question hands it the signed-in teacher, whom it stamps as its creator
// and names to the server when it saves.
class TQ8ExamQuestion
{
public:
    static inline const QString kVerifyTag = QStringLiteral("Q8Ques");
    static constexpr int kTitleMaxBytes = 2000;
    static constexpr int kDefaultShareMode = 10;
    static inline const QString kAttachmentTagStart = QStringLiteral("[Q8Q_ATTACH_FILE=");
    // The school of the last library question the page bridge asked for; the library's
    // post-processing files new questions under it.
    static inline int LibrarySchoolId = 0;

    explicit TQ8ExamQuestion(const SignedInTeacher *teacher = nullptr);
    virtual ~TQ8ExamQuestion();
    TQ8ExamQuestion(const TQ8ExamQuestion &) = delete;
    TQ8ExamQuestion &operator=(const TQ8ExamQuestion &) = delete;

    virtual std::unique_ptr<TQ8ExamQuestion> Create() const;
    // Defaults for every field; leaves Modified alone and deletes an owned media file.
    virtual void Clear();
    // Copies every field but Modified and the lock; no source resets like Clear. The copy
    // shares the source's media file, which then goes with the last question naming it.
    virtual void Assign(const TQ8ExamQuestion *source);
    // From the database container: the columns of its current row.
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    // The same as LoadFromIni, with every value read inline: a file holds questions by the
    // thousand.
    void LoadFromBinary(TBinaryIniFile &ini);
    // To the database container: SaveToDatabase.
    virtual void SaveToIni(IniFile &ini, const QString &section);
    // Only when Modified; the caller commits. Ids and DataLevel change only on success.
    virtual void SaveToDatabase(IniFile &ini, const QString &section);
    // What a database save of the question changes.
    void KeepSaveState(SaveSnapshot &snapshot);

    // Folds options into the stem when there is rich content and keeps Title within
    // kTitleMaxBytes without splitting a character.
    void NormalizeForSave();
    QString RenderText(bool numbered, bool withAnswer, bool compact) const;
    QString RenderHtml() const;
    // The typed text of one question cut into stem, options A to F and an "答案" key.
    // Without QuestionText::kKeepCandidates the stem stays the whole text and only the
    // option count and the key are taken. Throws on text it cannot read, after storing the
    // whole text as the stem.
    void ParseText(const QString &text, const QString &options);
    // The key (and for choice tags the reference answer) from one answer text.
    void SetAnswerText(const QString &text, const QString &options);
    // Deletes MediaFile only when it is a file the program created in its own folders
    // (QuestionMediaFolders) and no copy of this question names it any more; anything
    // else is left alone and the text kept.
    void DeleteMediaFile();
    bool HasAttachmentTag() const { return MediaFile.startsWith(kAttachmentTagStart); }

    // The question's knowledge points, made on first use; discarded by Clear and Assign.
    TQ8QuesKPointList &KPoints();
    bool HasKPoints() const { return m_kPoints != nullptr; }
    // Refills KPoints with the question's live relations in the database.
    void LoadKPoints(TOraDBIniFile &db);
    // KPoints becomes copies of source's entries aimed at this question: the entries that
    // already aim at it as they are, the live ones of other questions as new relations.
    void CopyKPointsFrom(const TQ8QuesKPointList &source);
    // Every knowledge point aimed at this question as it is now (id, library or sheet).
    void TargetKPoints();

    bool Lock(int timeoutMs) { return m_recordLock.tryLock(timeoutMs); }
    void Unlock() { m_recordLock.unlock(); }

    // The teacher given at construction, or nobody.
    const SignedInTeacher &Teacher() const;

    // Persisted fields.
    int Id = 0;
    int ExamSheetId = 0;
    quint8 QuestionType = QuestionType::Single;
    QString Content;
    QString CourseName;
    double Score = 0;
    QString CandidateA;
    QString CandidateB;
    QString CandidateC;
    QString CandidateD;
    QString CandidateE;
    QString CandidateF;
    int Bak_Answer_Num = QuestionType::kDefaultOptionCount;
    QString Answer;
    QString AnswerContent;
    QString AnswerAna;
    int TimeLimit = 0; // seconds; 0 or less: the sheet's default
    QString Memo;
    int QueslibSrcId = 0;
    int Orgid = 0;
    OleDate CreateDate;
    bool Selected = false;
    int Creator = 0;
    quint8 DataLevel = DataLevel::Stored;
    int Qno = 0;
    QString Title;
    QString KeyWord;
    QString Tags;
    quint8 DifficultLevel = 0;
    bool IsMain = false;
    int PID = 0;
    int GroupID = 0;
    QString GroupName;
    QString MediaFile;
    int QuesCategoryid = 0;
    // Read from the database container only.
    int ShareMode = kDefaultShareMode;
    int LibTypeID = 0;

    // Transient fields.
    bool Modified = false;
    bool FromLibrary = false;
    bool PageStart = false;
    bool SavedInBatch = false;
    double ErrorRate = 0;
    int ListPosition = 0;
    QString DisplayText;
    QRect LayoutRect{QPoint(0, 0), QPoint(500, 50)};
    ExamCommentList CommentList; // the students' comments, filled by the class session

private:
    // Ini: IniFile, or the binary container itself (every read inline). db: the database
    // container, or none for the ini ones.
    template <typename Ini>
    void load(Ini &ini, const QString &section, TOraDBIniFile *db);
    void saveToSheet(TOraDBIniFile &db);
    void saveToLibrary(TOraDBIniFile &db);
    void applyIdAfterInsert(int newId);
    void saveKPoints(TOraDBIniFile &db);
    // The token that the copies of this question naming the same media file share.
    std::shared_ptr<const QString> sharedMediaFile() const;

    const SignedInTeacher *m_teacher = nullptr;
    QMutex m_recordLock;
    std::unique_ptr<TQ8QuesKPointList> m_kPoints;
    // Held by every copy made with Assign while it names the media file of the token.
    mutable std::shared_ptr<const QString> m_mediaShare;
};
