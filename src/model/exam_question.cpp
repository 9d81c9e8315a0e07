/*
 * Loads, saves and normalizes one question, either as keys of a text or binary file or as rows
 * written through the database container. A single load template serves both files and the
 * database: each value falls back to the current one, and newer keys are read only from file
 * versions that carry them. A database save normalizes the title and options, writes through the
 * sheet or library statements as FromLibrary chooses, takes the new id and level, then saves the
 * knowledge points against that id. Copies share the media file name through a shared string, so
 * only the last holder removes a file the media folders own.
 */
#include "model/exam_question.h"

#include "core/diagnostic_log.h"
#include "core/gbk.h"
#include "core/lectern_error.h"
#include "dbclient/oracle_query.h"
#include "model/file_format_version.h"
#include "model/ques_kpoint.h"
#include "model/question_columns.h"
#include "model/question_ini_text.h"
#include "model/question_media_folders.h"
#include "model/question_render.h"
#include "model/save_snapshot.h"
#include "model/signed_in_teacher.h"
#include "model/student_record_container.h"
#include "storage/binary_ini_file.h"
#include "storage/ora_db_ini_file.h"

#include <QBuffer>
#include <QFile>

#include <type_traits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The keys of a question's values, made once: a data file holds questions by the thousand.
namespace Key {

const QString Ver = u"Ver"_s;
const QString Id = u"Id"_s;
const QString ExamSheetId = u"ExamSheetId"_s;
const QString QuestionType = u"QuestionType"_s;
const QString Content = u"Content"_s;
const QString CourseName = u"CourseName"_s;
const QString Score = u"Score"_s;
const QString CandidateA = u"CandidateA"_s;
const QString CandidateB = u"CandidateB"_s;
const QString CandidateC = u"CandidateC"_s;
const QString CandidateD = u"CandidateD"_s;
const QString CandidateE = u"CandidateE"_s;
const QString CandidateF = u"CandidateF"_s;
const QString Bak_Answer_Num = u"Bak_Answer_Num"_s;
const QString Answer = u"Answer"_s;
const QString AnswerContent = u"AnswerContent"_s;
const QString AnswerAna = u"AnswerAna"_s;
const QString TimeLimit = u"TimeLimit"_s;
const QString Memo = u"Memo"_s;
const QString QueslibSrcId = u"QueslibSrcId"_s;
const QString Orgid = u"Orgid"_s;
const QString CreateDate = u"CreateDate"_s;
const QString Selected = u"Selected"_s;
const QString Creator = u"Creator"_s;
const QString DataLevel = u"DataLevel"_s;
const QString Qno = u"Qno"_s;
const QString Title = u"Title"_s;
const QString KeyWord = u"KeyWord"_s;
const QString Tags = u"Tags"_s;
const QString DifficultLevel = u"DifficultLevel"_s;
const QString IsMain = u"IsMain"_s;
const QString PID = u"PID"_s;
const QString GroupID = u"GroupID"_s;
const QString GroupName = u"GroupName"_s;
const QString MediaFile = u"MediaFile"_s;
const QString QuesCategoryid = u"QuesCategoryid"_s;
const QString ShareMode = u"ShareMode"_s;
const QString LibTypeID = u"LibTypeID"_s;

} // namespace Key

// The first offline file versions that carry each group of keys.
constexpr int kVersionWithOptionCount = 15;
constexpr int kVersionWithGroup = 16;
constexpr int kVersionWithAnswerContent = 18;
constexpr int kVersionWithMediaFile = 19;

const QString kSheetSaveStatement = u"questions.save"_s;
const QString kSheetAfterSaveStatement = u"questions.after_save"_s;
const QString kLibrarySaveStatement = u"library.save"_s;
const QString kLibraryAfterSaveStatement = u"library.after_save"_s;

// BLOB columns arrive as bytes of GBK text; a missing column keeps the value.
[[noreturn]] void throwVerifyError()
{
    throw LecternError(u"Failed to load Q8 Question: Verify error"_s);
}

QString readBlobText(TOraDBIniFile &db, const QString &key, const QString &current)
{
    // Returns current when no query is open or the row lacks the column, so a statement without it
    // leaves the field unchanged.
    if (!db.CurrentQuery() || db.CurrentQuery()->FieldIndex(key) < 0)
        return current;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    db.ReadBinaryStream({}, key, buffer);
    return Gbk::decode(buffer.data());
}

} // namespace

TQ8ExamQuestion::TQ8ExamQuestion(const SignedInTeacher *teacher) : m_teacher(teacher) {}

TQ8ExamQuestion::~TQ8ExamQuestion()
{
    // Removes the media file unless a copy still names it; see DeleteMediaFile.
    DeleteMediaFile();
}

std::unique_ptr<TQ8ExamQuestion> TQ8ExamQuestion::Create() const
{
    // The new question shares this one's teacher but none of its values.
    return std::make_unique<TQ8ExamQuestion>(m_teacher);
}

void TQ8ExamQuestion::Clear()
{
    // The old file is removed first; Assign from the defaults would overwrite MediaFile and lose
    // its name.
    DeleteMediaFile();
    const bool modified = Modified;
    // defaults has no teacher and an empty MediaFile, so its destruction removes nothing;
    // assigning from it also drops the knowledge points.
    const TQ8ExamQuestion defaults;
    Assign(&defaults);
    Orgid = int(Teacher().orgId);
    Creator = int(Teacher().userId);
    CreateDate = ServerNow();
    // Modified survives the reset unchanged.
    Modified = modified;
}

void TQ8ExamQuestion::Assign(const TQ8ExamQuestion *source)
{
    if (!source) {
        Clear();
        return;
    }
    // Self-assignment returns early; otherwise the reset below would drop this question's own
    // knowledge points.
    if (source == this)
        return;
    // A copy starts without knowledge points (CopyKPointsFrom brings them over), and Modified and
    // the teacher are never copied.
    m_kPoints.reset();
    Id = source->Id;
    ExamSheetId = source->ExamSheetId;
    QuestionType = source->QuestionType;
    Content = source->Content;
    CourseName = source->CourseName;
    Score = source->Score;
    CandidateA = source->CandidateA;
    CandidateB = source->CandidateB;
    CandidateC = source->CandidateC;
    CandidateD = source->CandidateD;
    CandidateE = source->CandidateE;
    CandidateF = source->CandidateF;
    Bak_Answer_Num = source->Bak_Answer_Num;
    Answer = source->Answer;
    AnswerContent = source->AnswerContent;
    AnswerAna = source->AnswerAna;
    TimeLimit = source->TimeLimit;
    Memo = source->Memo;
    QueslibSrcId = source->QueslibSrcId;
    Orgid = source->Orgid;
    CreateDate = source->CreateDate;
    Selected = source->Selected;
    Creator = source->Creator;
    DataLevel = source->DataLevel;
    Qno = source->Qno;
    Title = source->Title;
    KeyWord = source->KeyWord;
    Tags = source->Tags;
    DifficultLevel = source->DifficultLevel;
    IsMain = source->IsMain;
    PID = source->PID;
    GroupID = source->GroupID;
    GroupName = source->GroupName;
    MediaFile = source->MediaFile;
    // Example: B.Assign(&A) with MediaFile f leaves both holding one shared string (use count 2);
    // A's destruction then keeps f, and B's later removes it.
    m_mediaShare = MediaFile.isEmpty() ? nullptr : source->sharedMediaFile();
    QuesCategoryid = source->QuesCategoryid;
    ShareMode = source->ShareMode;
    LibTypeID = source->LibTypeID;
    FromLibrary = source->FromLibrary;
    PageStart = source->PageStart;
    SavedInBatch = source->SavedInBatch;
    ErrorRate = source->ErrorRate;
    ListPosition = source->ListPosition;
    DisplayText = source->DisplayText;
    LayoutRect = source->LayoutRect;
}

void TQ8ExamQuestion::LoadFromIni(IniFile &ini, const QString &section)
{
    TOraDBIniFile *db = StudentRecordContainer::database(ini);
    // Only a file is checked for the verify tag; database rows carry none. A mismatch throws
    // LecternError.
    if (!db && ini.ReadString(section, Key::Ver, {}) != kVerifyTag)
        throwVerifyError();
    load(ini, section, db);
}

void TQ8ExamQuestion::LoadFromBinary(TBinaryIniFile &ini)
{
    const QString section;
    // Binary records use an empty section name and are always verified.
    if (ini.ReadString(section, Key::Ver, {}) != kVerifyTag)
        throwVerifyError();
    load(ini, section, nullptr);
}

template <typename Ini>
void TQ8ExamQuestion::load(Ini &ini, const QString &section, TOraDBIniFile *db)
{
    // Keys added in later formats keep their current value in older files, e.g. version 16 reads
    // GroupID and GroupName but neither AnswerContent nor MediaFile.
    const int version = FileFormatVersion::current();
    const bool fromDatabase = db != nullptr;
    const auto text = [&](const QString &key, const QString &current) {
        // Only a text file keeps a text as lines of its own.
        if constexpr (std::is_same_v<Ini, TBinaryIniFile>)
            return ini.ReadString(section, key, current);
        else
            return QuestionIniText::read(ini, section, key, current);
    };
    const auto blob = [&](const QString &key, const QString &current) {
        // Database rows deliver these long texts as BLOB columns; files hold them as ordinary
        // texts.
        return fromDatabase ? readBlobText(*db, key, current) : text(key, current);
    };
    // Every read passes the current value as its default, so a missing key keeps it.
    Id = ini.ReadInteger(section, Key::Id, Id);
    ExamSheetId = ini.ReadInteger(section, Key::ExamSheetId, ExamSheetId);
    QuestionType = quint8(ini.ReadInteger(section, Key::QuestionType, QuestionType));
    Content = blob(Key::Content, Content);
    CourseName = ini.ReadString(section, Key::CourseName, CourseName);
    Score = ini.ReadFloat(section, Key::Score, Score);
    CandidateA = text(Key::CandidateA, CandidateA);
    CandidateB = text(Key::CandidateB, CandidateB);
    CandidateC = text(Key::CandidateC, CandidateC);
    CandidateD = text(Key::CandidateD, CandidateD);
    CandidateE = text(Key::CandidateE, CandidateE);
    CandidateF = text(Key::CandidateF, CandidateF);
    if (version >= kVersionWithOptionCount)
        Bak_Answer_Num = ini.ReadInteger(section, Key::Bak_Answer_Num, Bak_Answer_Num);
    Answer = text(Key::Answer, Answer);
    if (version >= kVersionWithAnswerContent)
        AnswerContent = blob(Key::AnswerContent, AnswerContent);
    AnswerAna = blob(Key::AnswerAna, AnswerAna);
    TimeLimit = ini.ReadInteger(section, Key::TimeLimit, TimeLimit);
    Memo = text(Key::Memo, Memo);
    QueslibSrcId = ini.ReadInteger(section, Key::QueslibSrcId, QueslibSrcId);
    Orgid = ini.ReadInteger(section, Key::Orgid, Orgid);
    CreateDate = ini.ReadDateTime(section, Key::CreateDate, CreateDate);
    Selected = ini.ReadBool(section, Key::Selected, Selected);
    Creator = ini.ReadInteger(section, Key::Creator, Creator);
    DataLevel = quint8(ini.ReadInteger(section, Key::DataLevel, DataLevel));
    Qno = ini.ReadInteger(section, Key::Qno, Qno);
    Title = text(Key::Title, Title);
    KeyWord = ini.ReadString(section, Key::KeyWord, KeyWord);
    Tags = ini.ReadString(section, Key::Tags, Tags);
    DifficultLevel = quint8(ini.ReadInteger(section, Key::DifficultLevel, DifficultLevel));
    IsMain = ini.ReadBool(section, Key::IsMain, IsMain);
    PID = ini.ReadInteger(section, Key::PID, PID);
    if (version >= kVersionWithGroup) {
        GroupID = ini.ReadInteger(section, Key::GroupID, GroupID);
        GroupName = ini.ReadString(section, Key::GroupName, GroupName);
    }
    if (version >= kVersionWithMediaFile) {
        MediaFile = ini.ReadString(section, Key::MediaFile, MediaFile);
        QuesCategoryid = ini.ReadInteger(section, Key::QuesCategoryid, QuesCategoryid);
    }
    // Only database rows carry the share columns; e.g. ShareMode 0 and LibTypeID 3 give
    // FromLibrary true. A file load leaves FromLibrary as it was.
    if (fromDatabase) {
        ShareMode = ini.ReadInteger(section, Key::ShareMode, 0);
        LibTypeID = ini.ReadInteger(section, Key::LibTypeID, 0);
        FromLibrary = ShareMode > 0 || LibTypeID > 0;
    }
}

void TQ8ExamQuestion::SaveToIni(IniFile &ini, const QString &section)
{
    if (StudentRecordContainer::database(ini)) {
        SaveToDatabase(ini, section);
        return;
    }
    const auto text = [&](const QString &key, const QString &value) {
        QuestionIniText::write(ini, section, key, value);
    };
    // The verify tag goes first; LoadFromIni rejects a file section without it.
    ini.WriteString(section, Key::Ver, kVerifyTag);
    ini.WriteInteger(section, Key::Id, Id);
    ini.WriteInteger(section, Key::ExamSheetId, ExamSheetId);
    ini.WriteInteger(section, Key::QuestionType, QuestionType);
    text(Key::Content, Content);
    ini.WriteString(section, Key::CourseName, CourseName);
    ini.WriteFloat(section, Key::Score, Score);
    text(Key::CandidateA, CandidateA);
    text(Key::CandidateB, CandidateB);
    text(Key::CandidateC, CandidateC);
    text(Key::CandidateD, CandidateD);
    text(Key::CandidateE, CandidateE);
    text(Key::CandidateF, CandidateF);
    // Every key is written regardless of version, so a saved file always has the current layout;
    // ShareMode and LibTypeID are not written.
    ini.WriteInteger(section, Key::Bak_Answer_Num, Bak_Answer_Num);
    text(Key::Answer, Answer);
    text(Key::AnswerContent, AnswerContent);
    text(Key::AnswerAna, AnswerAna);
    ini.WriteInteger(section, Key::TimeLimit, TimeLimit);
    text(Key::Memo, Memo);
    ini.WriteInteger(section, Key::QueslibSrcId, QueslibSrcId);
    ini.WriteInteger(section, Key::Orgid, Orgid);
    ini.WriteDateTime(section, Key::CreateDate, CreateDate);
    ini.WriteBool(section, Key::Selected, Selected);
    ini.WriteInteger(section, Key::Creator, Creator);
    ini.WriteInteger(section, Key::DataLevel, DataLevel);
    ini.WriteInteger(section, Key::Qno, Qno);
    text(Key::Title, Title);
    ini.WriteString(section, Key::KeyWord, KeyWord);
    ini.WriteString(section, Key::Tags, Tags);
    ini.WriteInteger(section, Key::DifficultLevel, DifficultLevel);
    ini.WriteBool(section, Key::IsMain, IsMain);
    ini.WriteInteger(section, Key::PID, PID);
    ini.WriteInteger(section, Key::GroupID, GroupID);
    ini.WriteString(section, Key::GroupName, GroupName);
    ini.WriteString(section, Key::MediaFile, MediaFile);
    ini.WriteInteger(section, Key::QuesCategoryid, QuesCategoryid);
}

void TQ8ExamQuestion::SaveToDatabase(IniFile &ini, const QString &)
{
    // The container is required before the Modified check, so calling this with a file container
    // is never a silent no-op.
    TOraDBIniFile &db = StudentRecordContainer::requireDatabase(ini);
    if (!Modified)
        return;
    // Normalized before the binds are built, so the row carries the reworked title and options.
    NormalizeForSave();
    if (FromLibrary)
        saveToLibrary(db);
    else
        saveToSheet(db);
}

void TQ8ExamQuestion::saveToSheet(TOraDBIniFile &db)
{
    const QuestionBinds binds = QuestionColumns::sheetRow(*this);
    db.ExecuteSection(u"TQ8ExamQuestion"_s, kSheetSaveStatement, binds.names, binds.values);
    const int savedId = int(db.ReadOutput(u"res_id"_s).toInteger());
    // A deleted question stops after its row statement: no after-save, no id or level change and
    // no knowledge points.
    if (DataLevel == DataLevel::Deleted)
        return;
    db.ExecuteSection(u"TQ8ExamQuestion"_s, kSheetAfterSaveStatement, {u"id"_s, u"userid"_s},
                      {savedId, Teacher().userId});
    // The id is applied before saveKPoints so the points are targeted at the stored id.
    applyIdAfterInsert(savedId);
    saveKPoints(db);
}

void TQ8ExamQuestion::saveToLibrary(TOraDBIniFile &db)
{
    const QuestionBinds binds = QuestionColumns::libraryRow(*this);
    db.ExecuteSection(u"TQ8ExamQuestion"_s, kLibrarySaveStatement, binds.names, binds.values);
    if (DataLevel == DataLevel::Deleted)
        return;
    const int savedId = int(db.ReadOutput(u"res_id"_s).toInteger());
    // The action is chosen before applyIdAfterInsert changes DataLevel; afterwards a new question
    // would no longer read as New.
    const QString action = DataLevel == DataLevel::New ? u"New"_s : u"Modify"_s;
    db.ExecuteSection(u"TQ8ExamQuestion"_s, kLibraryAfterSaveStatement,
                      {u"act"_s, u"quesid"_s, u"typeid"_s, u"schoolid"_s},
                      {action, savedId, LibTypeID, LibrarySchoolId});
    applyIdAfterInsert(savedId);
    saveKPoints(db);
}

void TQ8ExamQuestion::KeepSaveState(SaveSnapshot &snapshot)
{
    // Each field a database save can change is kept, so a failed save can put them back.
    snapshot.keep(Id);
    snapshot.keep(DataLevel);
    snapshot.keep(ExamSheetId);
    snapshot.keep(PID);
    snapshot.keep(Modified);
    snapshot.keep(SavedInBatch);
    // Points never created have nothing to restore.
    if (!m_kPoints)
        return;
    for (int i = 0; i < m_kPoints->Count(); ++i) {
        TQ8QuesKPoint &entry = *m_kPoints->Items(i);
        snapshot.keep(entry.Id);
        snapshot.keep(entry.DataLevel);
        snapshot.keep(entry.TargetId);
        snapshot.keep(entry.TargetType);
        snapshot.keep(entry.Creator);
        snapshot.keep(entry.CreateDate);
    }
}

TQ8QuesKPointList &TQ8ExamQuestion::KPoints()
{
    // Created empty on first use, with this question's teacher.
    if (!m_kPoints)
        m_kPoints = std::make_unique<TQ8QuesKPointList>(m_teacher);
    return *m_kPoints;
}

void TQ8ExamQuestion::LoadKPoints(TOraDBIniFile &db)
{
    // Replaces any list in memory, unsaved changes included, with the stored relations of Id in
    // the sheet or library as FromLibrary chooses.
    m_kPoints = std::make_unique<TQ8QuesKPointList>(m_teacher);
    KPointRelations::LoadKPointRelations(db, Id, FromLibrary, *m_kPoints);
}

void TQ8ExamQuestion::CopyKPointsFrom(const TQ8QuesKPointList &source)
{
    auto copies = std::make_unique<TQ8QuesKPointList>(m_teacher);
    copies->ReplaceAll = source.ReplaceAll;
    for (int i = 0; i < source.Count(); ++i) {
        const TQ8QuesKPoint &entry = *source.Items(i);
        // Own entries are copied as they stand, deleted ones included so their deletion still
        // reaches the database; another question's deleted entries are dropped and its others
        // become new rows. Example: an entry with TargetId 7 copied into question 9 gets Id 0,
        // New, no creator, then TargetId 9.
        const bool own = entry.TargetId == Id;
        if (!own && entry.DataLevel == DataLevel::Deleted)
            continue;
        TQ8QuesKPoint *copy = copies->Add();
        copy->Assign(&entry);
        if (!own) {
            copy->Id = 0;
            copy->DataLevel = DataLevel::New;
            copy->Creator = 0;
        }
    }
    m_kPoints = std::move(copies);
    TargetKPoints();
}

void TQ8ExamQuestion::TargetKPoints()
{
    if (!m_kPoints)
        return;
    for (int i = 0; i < m_kPoints->Count(); ++i) {
        m_kPoints->Items(i)->TargetId = Id;
        // The target type follows FromLibrary, so retargeting is needed after it changes.
        m_kPoints->Items(i)->TargetType = TQ8QuesKPoint::targetTypeOf(FromLibrary);
    }
}

void TQ8ExamQuestion::saveKPoints(TOraDBIniFile &db)
{
    if (!m_kPoints)
        return;
    // ReplaceAll removes every stored relation of the question before the list is written back.
    if (m_kPoints->ReplaceAll)
        KPointRelations::DeleteKPointRelations(db, Id, FromLibrary);
    // Retargeted right before the write, since Id may have just been assigned by the insert.
    TargetKPoints();
    m_kPoints->SaveToIni(db, u"KPoints"_s);
}

void TQ8ExamQuestion::applyIdAfterInsert(int newId)
{
    // Only a new record takes the server's id; a stored one keeps its own.
    if (DataLevel == DataLevel::New)
        Id = newId;
    DataLevel = DataLevel::afterSave(DataLevel);
}

void TQ8ExamQuestion::NormalizeForSave()
{
    // A question with content and options gets a compact text title (no number, no answer); the
    // options are cleared only after that render has used them.
    if (!Content.isEmpty() && !CandidateA.isEmpty()) {
        Title = RenderText(false, false, true);
        CandidateA.clear();
        CandidateB.clear();
        CandidateC.clear();
        CandidateD.clear();
        CandidateE.clear();
        CandidateF.clear();
    }
    // Title length is measured in GBK bytes.
    if (Gbk::byteLength(Title) <= kTitleMaxBytes)
        return;
    // Content is filled, only when empty, while Title is still whole.
    if (Content.isEmpty())
        Content = RenderHtml();
    Title = Gbk::truncated(Title, kTitleMaxBytes);
}

QString TQ8ExamQuestion::RenderText(bool numbered, bool withAnswer, bool compact) const
{
    return QuestionRender::text(*this, numbered, withAnswer, compact);
}

QString TQ8ExamQuestion::RenderHtml() const
{
    return QuestionRender::html(*this);
}

void TQ8ExamQuestion::DeleteMediaFile()
{
    // Nothing is removed when there is no file, when it carries an attachment tag, or when it lies
    // outside the question media folders.
    if (MediaFile.isEmpty() || HasAttachmentTag() || !QuestionMediaFolders::owns(MediaFile))
        return;
    // Another copy names the file when the shared string still equals MediaFile and another holder
    // exists.
    const bool copyNamesIt = m_mediaShare && *m_mediaShare == MediaFile && m_mediaShare.use_count() > 1;
    m_mediaShare.reset();
    // MediaFile is cleared only after a successful removal; a shared or undeletable file keeps its
    // name.
    if (!copyNamesIt && QFile::remove(MediaFile))
        MediaFile.clear();
}

std::shared_ptr<const QString> TQ8ExamQuestion::sharedMediaFile() const
{
    // Rebuilt when missing or stale after MediaFile changed, so a share handed out always names
    // the current file.
    if (!m_mediaShare || *m_mediaShare != MediaFile)
        m_mediaShare = std::make_shared<const QString>(MediaFile);
    return m_mediaShare;
}

const SignedInTeacher &TQ8ExamQuestion::Teacher() const
{
    // A null teacher yields the nobody teacher, so ids read from it need no null check.
    return SignedInTeacher::orNobody(m_teacher);
}
