/*
 * Implements one student's answer to one question. It loads from ini or the binary container
 * through one shared template, saves to ini or the database, and tracks the modification and
 * upload flags. A database save runs only for a modified answer and is wrapped by the optional
 * save hook. The hook's after call also runs when the save throws. Inside a SaveSnapshot guard,
 * the row is written with binds from AnswerColumns, then ApplySaved uploads the media, settles Id
 * and DataLevel, and counts the upload.
 */
#include "model/exam_answer.h"

#include "core/diagnostic_log.h"
#include "model/answer_columns.h"
#include "model/answer_media.h"
#include "model/answer_save_hook.h"
#include "model/answer_upload_report.h"
#include "model/save_snapshot.h"
#include "model/signed_in_teacher.h"
#include "model/student_record_container.h"
#include "storage/binary_ini_file.h"
#include "storage/ora_db_ini_file.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The keys of an answer's values, made once: a data file holds answers by the ten thousand.
namespace Key {

const QString Id = u"Id"_s;
const QString QuestionId = u"QuestionId"_s;
const QString StudentId = u"StudentId"_s;
const QString Answer = u"Answer"_s;
const QString FirstAnsTime = u"FirstAnsTime"_s;
const QString LastAnsTime = u"LastAnsTime"_s;
const QString AnsCount = u"AnsCount"_s;
const QString IsRight = u"IsRight"_s;
const QString Score = u"Score"_s;
const QString Memo = u"Memo"_s;
const QString Orgid = u"Orgid"_s;
const QString CreateDate = u"CreateDate"_s;
const QString ActiveTestId = u"ActiveTestId"_s;
const QString Creator = u"Creator"_s;
const QString DataLevel = u"DataLevel"_s;
const QString UDataModified = u"UDataModified"_s;

} // namespace Key

// Ini is IniFile, or the binary container itself: then every read is an inline one.
template <typename Ini>
void loadAnswer(TQ8ExamAnswer &answer, Ini &ini, const QString &section)
{
    answer.Id = ini.ReadInteger(section, Key::Id, 0);
    answer.QuestionId = ini.ReadInteger(section, Key::QuestionId, 0);
    answer.StudentId = ini.ReadInteger(section, Key::StudentId, 0);
    answer.Answer = ini.ReadString(section, Key::Answer, {});
    answer.FirstAnsTime = ini.ReadDateTime(section, Key::FirstAnsTime, {});
    answer.LastAnsTime = ini.ReadDateTime(section, Key::LastAnsTime, {});
    answer.AnsCount = ini.ReadInteger(section, Key::AnsCount, 0);
    answer.IsRight = ini.ReadBool(section, Key::IsRight, false);
    answer.Score = ini.ReadFloat(section, Key::Score, 0);
    answer.Memo = ini.ReadString(section, Key::Memo, {});
    answer.Orgid = ini.ReadInteger(section, Key::Orgid, 0);
    answer.CreateDate = ini.ReadDateTime(section, Key::CreateDate, {});
    answer.ActiveTestId = ini.ReadInteger(section, Key::ActiveTestId, 0);
    answer.Creator = ini.ReadInteger(section, Key::Creator, 0);
    answer.DataLevel = quint8(ini.ReadInteger(section, Key::DataLevel, 0));
    answer.UDataModified = ini.ReadBool(section, Key::UDataModified, false);
    // A freshly loaded answer is unmodified whatever container it came from, while UDataModified
    // keeps its stored value.
    answer.Modified = false;
}

} // namespace

TQ8ExamAnswer::TQ8ExamAnswer(const SignedInTeacher *teacher, const AnswerSaveHook *saveHook)
    : m_teacher(teacher), m_saveHook(saveHook)
{
    Clear();
}

// Skips Clear and its teacher stamps, for answers filled by a load right afterwards.
TQ8ExamAnswer::TQ8ExamAnswer(ToBeLoaded, const SignedInTeacher *teacher, const AnswerSaveHook *saveHook)
    : m_teacher(teacher), m_saveHook(saveHook)
{
}

void TQ8ExamAnswer::Clear()
{
    Id = 0;
    QuestionId = 0;
    StudentId = 0;
    Answer.clear();
    FirstAnsTime = {};
    LastAnsTime = {};
    AnsCount = 0;
    IsRight = false;
    Score = 0;
    Memo.clear();
    const SignedInTeacher &teacher = SignedInTeacher::orNobody(m_teacher);
    Orgid = int(teacher.orgId);
    CreateDate = ServerNow();
    ActiveTestId = 0;
    Creator = int(teacher.userId);
    // A cleared answer is Stored, not New. Modified, UDataModified and SavedToDatabase are left as
    // they were.
    DataLevel = DataLevel::Stored;
}

void TQ8ExamAnswer::Assign(const TQ8ExamAnswer *source)
{
    if (!source) {
        Clear();
        return;
    }
    Id = source->Id;
    QuestionId = source->QuestionId;
    StudentId = source->StudentId;
    Answer = source->Answer;
    FirstAnsTime = source->FirstAnsTime;
    LastAnsTime = source->LastAnsTime;
    AnsCount = source->AnsCount;
    IsRight = source->IsRight;
    Score = source->Score;
    Memo = source->Memo;
    Orgid = source->Orgid;
    CreateDate = source->CreateDate;
    ActiveTestId = source->ActiveTestId;
    Creator = source->Creator;
    // The Modified, UDataModified and SavedToDatabase flags are not copied.
    DataLevel = source->DataLevel;
}

void TQ8ExamAnswer::LoadFromIni(IniFile &ini, const QString &section)
{
    loadAnswer(*this, ini, section);
}

void TQ8ExamAnswer::LoadFromBinary(TBinaryIniFile &ini)
{
    loadAnswer(*this, ini, {});
}

void TQ8ExamAnswer::SaveToIni(IniFile &ini, const QString &section)
{
    if (StudentRecordContainer::database(ini)) {
        SaveToDatabase(ini, section);
        return;
    }
    ini.WriteInteger(section, Key::Id, Id);
    ini.WriteInteger(section, Key::QuestionId, QuestionId);
    ini.WriteInteger(section, Key::StudentId, StudentId);
    ini.WriteString(section, Key::Answer, Answer);
    ini.WriteDateTime(section, Key::FirstAnsTime, FirstAnsTime);
    ini.WriteDateTime(section, Key::LastAnsTime, LastAnsTime);
    ini.WriteInteger(section, Key::AnsCount, AnsCount);
    ini.WriteBool(section, Key::IsRight, IsRight);
    ini.WriteFloat(section, Key::Score, Score);
    ini.WriteString(section, Key::Memo, Memo);
    ini.WriteInteger(section, Key::Orgid, Orgid);
    ini.WriteDateTime(section, Key::CreateDate, CreateDate);
    ini.WriteInteger(section, Key::ActiveTestId, ActiveTestId);
    ini.WriteInteger(section, Key::Creator, Creator);
    ini.WriteInteger(section, Key::DataLevel, DataLevel);
    ini.WriteBool(section, Key::UDataModified, UDataModified);
}

void TQ8ExamAnswer::SaveToDatabase(IniFile &ini, const QString &)
{
    TOraDBIniFile &db = StudentRecordContainer::requireDatabase(ini);
    if (!Modified)
        return;
    // Reset before the hook runs, and the snapshot is taken after, so a refused or failed save
    // ends with this flag false.
    SavedToDatabase = false;
    // A hook that refuses skips the save, and its after is then not called.
    if (m_saveHook && !m_saveHook->before(*this))
        return;
    // Once before has passed, after runs exactly once, on success and on a throw alike.
    try {
        SaveSnapshot::guarded(*this, [&] {
            const QuestionBinds binds = AnswerColumns::row(this);
            db.ExecuteSection(kDatabaseSection, u"answers.save"_s, binds.names, binds.values);
            // The output holds the new row id, which ApplySaved uses only for a New answer.
            ApplySaved(db, int(db.ReadOutput(AnswerColumns::kIdOutput).toInteger()));
        });
    } catch (...) {
        if (m_saveHook)
            m_saveHook->after(*this);
        throw;
    }
    if (m_saveHook)
        m_saveHook->after(*this);
}

void TQ8ExamAnswer::ApplySaved(TOraDBIniFile &db, int rowId)
{
    // A stored answer keeps its own Id. For example, Id 42 with DataLevel Changed stays 42
    // whatever the output says.
    const int id = DataLevel == DataLevel::New ? rowId : Id;
    // Media goes up under the final id before Id and DataLevel are changed.
    AnswerMedia::upload(db, id, Answer);
    Id = id;
    DataLevel = DataLevel::afterSave(DataLevel);
    SavedToDatabase = true;
    // Counted only after the row and its media are saved.
    AnswerUploadReport::countUploadedAnswer();
}

void TQ8ExamAnswer::KeepSaveState(SaveSnapshot &snapshot)
{
    snapshot.keep(Id);
    snapshot.keep(DataLevel);
    snapshot.keep(ActiveTestId);
    snapshot.keep(Modified);
    snapshot.keep(UDataModified);
    snapshot.keep(SavedToDatabase);
}

void TQ8ExamAnswer::SetModified(bool on)
{
    // Clearing Modified keeps UDataModified, which still marks a change to upload.
    Modified = on;
    if (on)
        UDataModified = true;
}

void TQ8ExamAnswer::PrepareUpload(bool on)
{
    // Off drops the upload mark. On turns a remaining UDataModified back into Modified so that the
    // next database save writes the answer.
    if (!on)
        UDataModified = false;
    else if (UDataModified)
        SetModified(true);
}
