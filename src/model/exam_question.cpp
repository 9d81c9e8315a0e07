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
#include "storage/ora_db_ini_file.h"

#include <QBuffer>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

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
QString readBlobText(TOraDBIniFile &db, const QString &key, const QString &current)
{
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
    DeleteMediaFile();
}

std::unique_ptr<TQ8ExamQuestion> TQ8ExamQuestion::Create() const
{
    return std::make_unique<TQ8ExamQuestion>(m_teacher);
}

void TQ8ExamQuestion::Clear()
{
    DeleteMediaFile();
    const bool modified = Modified;
    const TQ8ExamQuestion defaults;
    Assign(&defaults);
    Orgid = int(Teacher().orgId);
    Creator = int(Teacher().userId);
    CreateDate = ServerNow();
    Modified = modified;
}

void TQ8ExamQuestion::Assign(const TQ8ExamQuestion *source)
{
    if (!source) {
        Clear();
        return;
    }
    if (source == this)
        return;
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
    if (!db && ini.ReadString(section, u"Ver"_s, {}) != kVerifyTag)
        throw LecternError(u"Failed to load Q8 Question: Verify error"_s);
    load(ini, section, db);
}

void TQ8ExamQuestion::load(IniFile &ini, const QString &section, TOraDBIniFile *db)
{
    const int version = FileFormatVersion::current();
    const bool fromDatabase = db != nullptr;
    const auto blob = [&](const QString &key, const QString &current) {
        return fromDatabase ? readBlobText(*db, key, current) : QuestionIniText::read(ini, section, key, current);
    };
    const auto text = [&](const QString &key, const QString &current) {
        return QuestionIniText::read(ini, section, key, current);
    };
    Id = ini.ReadInteger(section, u"Id"_s, Id);
    ExamSheetId = ini.ReadInteger(section, u"ExamSheetId"_s, ExamSheetId);
    QuestionType = quint8(ini.ReadInteger(section, u"QuestionType"_s, QuestionType));
    Content = blob(u"Content"_s, Content);
    CourseName = ini.ReadString(section, u"CourseName"_s, CourseName);
    Score = ini.ReadFloat(section, u"Score"_s, Score);
    CandidateA = text(u"CandidateA"_s, CandidateA);
    CandidateB = text(u"CandidateB"_s, CandidateB);
    CandidateC = text(u"CandidateC"_s, CandidateC);
    CandidateD = text(u"CandidateD"_s, CandidateD);
    CandidateE = text(u"CandidateE"_s, CandidateE);
    CandidateF = text(u"CandidateF"_s, CandidateF);
    if (version >= kVersionWithOptionCount)
        Bak_Answer_Num = ini.ReadInteger(section, u"Bak_Answer_Num"_s, Bak_Answer_Num);
    Answer = text(u"Answer"_s, Answer);
    if (version >= kVersionWithAnswerContent)
        AnswerContent = blob(u"AnswerContent"_s, AnswerContent);
    AnswerAna = blob(u"AnswerAna"_s, AnswerAna);
    TimeLimit = ini.ReadInteger(section, u"TimeLimit"_s, TimeLimit);
    Memo = text(u"Memo"_s, Memo);
    QueslibSrcId = ini.ReadInteger(section, u"QueslibSrcId"_s, QueslibSrcId);
    Orgid = ini.ReadInteger(section, u"Orgid"_s, Orgid);
    CreateDate = ini.ReadDateTime(section, u"CreateDate"_s, CreateDate);
    Selected = ini.ReadBool(section, u"Selected"_s, Selected);
    Creator = ini.ReadInteger(section, u"Creator"_s, Creator);
    DataLevel = quint8(ini.ReadInteger(section, u"DataLevel"_s, DataLevel));
    Qno = ini.ReadInteger(section, u"Qno"_s, Qno);
    Title = text(u"Title"_s, Title);
    KeyWord = ini.ReadString(section, u"KeyWord"_s, KeyWord);
    Tags = ini.ReadString(section, u"Tags"_s, Tags);
    DifficultLevel = quint8(ini.ReadInteger(section, u"DifficultLevel"_s, DifficultLevel));
    IsMain = ini.ReadBool(section, u"IsMain"_s, IsMain);
    PID = ini.ReadInteger(section, u"PID"_s, PID);
    if (version >= kVersionWithGroup) {
        GroupID = ini.ReadInteger(section, u"GroupID"_s, GroupID);
        GroupName = ini.ReadString(section, u"GroupName"_s, GroupName);
    }
    if (version >= kVersionWithMediaFile) {
        MediaFile = ini.ReadString(section, u"MediaFile"_s, MediaFile);
        QuesCategoryid = ini.ReadInteger(section, u"QuesCategoryid"_s, QuesCategoryid);
    }
    if (fromDatabase) {
        ShareMode = ini.ReadInteger(section, u"ShareMode"_s, 0);
        LibTypeID = ini.ReadInteger(section, u"LibTypeID"_s, 0);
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
    ini.WriteString(section, u"Ver"_s, kVerifyTag);
    ini.WriteInteger(section, u"Id"_s, Id);
    ini.WriteInteger(section, u"ExamSheetId"_s, ExamSheetId);
    ini.WriteInteger(section, u"QuestionType"_s, QuestionType);
    text(u"Content"_s, Content);
    ini.WriteString(section, u"CourseName"_s, CourseName);
    ini.WriteFloat(section, u"Score"_s, Score);
    text(u"CandidateA"_s, CandidateA);
    text(u"CandidateB"_s, CandidateB);
    text(u"CandidateC"_s, CandidateC);
    text(u"CandidateD"_s, CandidateD);
    text(u"CandidateE"_s, CandidateE);
    text(u"CandidateF"_s, CandidateF);
    ini.WriteInteger(section, u"Bak_Answer_Num"_s, Bak_Answer_Num);
    text(u"Answer"_s, Answer);
    text(u"AnswerContent"_s, AnswerContent);
    text(u"AnswerAna"_s, AnswerAna);
    ini.WriteInteger(section, u"TimeLimit"_s, TimeLimit);
    text(u"Memo"_s, Memo);
    ini.WriteInteger(section, u"QueslibSrcId"_s, QueslibSrcId);
    ini.WriteInteger(section, u"Orgid"_s, Orgid);
    ini.WriteDateTime(section, u"CreateDate"_s, CreateDate);
    ini.WriteBool(section, u"Selected"_s, Selected);
    ini.WriteInteger(section, u"Creator"_s, Creator);
    ini.WriteInteger(section, u"DataLevel"_s, DataLevel);
    ini.WriteInteger(section, u"Qno"_s, Qno);
    text(u"Title"_s, Title);
    ini.WriteString(section, u"KeyWord"_s, KeyWord);
    ini.WriteString(section, u"Tags"_s, Tags);
    ini.WriteInteger(section, u"DifficultLevel"_s, DifficultLevel);
    ini.WriteBool(section, u"IsMain"_s, IsMain);
    ini.WriteInteger(section, u"PID"_s, PID);
    ini.WriteInteger(section, u"GroupID"_s, GroupID);
    ini.WriteString(section, u"GroupName"_s, GroupName);
    ini.WriteString(section, u"MediaFile"_s, MediaFile);
    ini.WriteInteger(section, u"QuesCategoryid"_s, QuesCategoryid);
}

void TQ8ExamQuestion::SaveToDatabase(IniFile &ini, const QString &)
{
    TOraDBIniFile &db = StudentRecordContainer::requireDatabase(ini);
    if (!Modified)
        return;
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
    if (DataLevel == DataLevel::Deleted)
        return;
    db.ExecuteSection(u"TQ8ExamQuestion"_s, kSheetAfterSaveStatement, {u"id"_s, u"userid"_s},
                      {savedId, Teacher().userId});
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
    const QString action = DataLevel == DataLevel::New ? u"New"_s : u"Modify"_s;
    db.ExecuteSection(u"TQ8ExamQuestion"_s, kLibraryAfterSaveStatement,
                      {u"act"_s, u"quesid"_s, u"typeid"_s, u"schoolid"_s},
                      {action, savedId, LibTypeID, LibrarySchoolId});
    applyIdAfterInsert(savedId);
    saveKPoints(db);
}

void TQ8ExamQuestion::KeepSaveState(SaveSnapshot &snapshot)
{
    snapshot.keep(Id);
    snapshot.keep(DataLevel);
    snapshot.keep(ExamSheetId);
    snapshot.keep(PID);
    snapshot.keep(Modified);
    snapshot.keep(SavedInBatch);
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
    if (!m_kPoints)
        m_kPoints = std::make_unique<TQ8QuesKPointList>(m_teacher);
    return *m_kPoints;
}

void TQ8ExamQuestion::LoadKPoints(TOraDBIniFile &db)
{
    m_kPoints = std::make_unique<TQ8QuesKPointList>(m_teacher);
    KPointRelations::LoadKPointRelations(db, Id, FromLibrary, *m_kPoints);
}

void TQ8ExamQuestion::CopyKPointsFrom(const TQ8QuesKPointList &source)
{
    auto copies = std::make_unique<TQ8QuesKPointList>(m_teacher);
    copies->ReplaceAll = source.ReplaceAll;
    for (int i = 0; i < source.Count(); ++i) {
        const TQ8QuesKPoint &entry = *source.Items(i);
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
        m_kPoints->Items(i)->TargetType = TQ8QuesKPoint::targetTypeOf(FromLibrary);
    }
}

void TQ8ExamQuestion::saveKPoints(TOraDBIniFile &db)
{
    if (!m_kPoints)
        return;
    if (m_kPoints->ReplaceAll)
        KPointRelations::DeleteKPointRelations(db, Id, FromLibrary);
    TargetKPoints();
    m_kPoints->SaveToIni(db, u"KPoints"_s);
}

void TQ8ExamQuestion::applyIdAfterInsert(int newId)
{
    if (DataLevel == DataLevel::New)
        Id = newId;
    DataLevel = DataLevel::afterSave(DataLevel);
}

void TQ8ExamQuestion::NormalizeForSave()
{
    if (!Content.isEmpty() && !CandidateA.isEmpty()) {
        Title = RenderText(false, false, true);
        CandidateA.clear();
        CandidateB.clear();
        CandidateC.clear();
        CandidateD.clear();
        CandidateE.clear();
        CandidateF.clear();
    }
    if (Gbk::byteLength(Title) <= kTitleMaxBytes)
        return;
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
    if (MediaFile.isEmpty() || HasAttachmentTag() || !QuestionMediaFolders::owns(MediaFile))
        return;
    const bool copyNamesIt = m_mediaShare && *m_mediaShare == MediaFile && m_mediaShare.use_count() > 1;
    m_mediaShare.reset();
    if (!copyNamesIt && QFile::remove(MediaFile))
        MediaFile.clear();
}

std::shared_ptr<const QString> TQ8ExamQuestion::sharedMediaFile() const
{
    if (!m_mediaShare || *m_mediaShare != MediaFile)
        m_mediaShare = std::make_shared<const QString>(MediaFile);
    return m_mediaShare;
}

const SignedInTeacher &TQ8ExamQuestion::Teacher() const
{
    return SignedInTeacher::orNobody(m_teacher);
}
