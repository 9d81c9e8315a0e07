#include "model/exam_answer.h"

#include "core/diagnostic_log.h"
#include "model/answer_columns.h"
#include "model/answer_media.h"
#include "model/answer_save_hook.h"
#include "model/answer_upload_report.h"
#include "model/save_snapshot.h"
#include "model/signed_in_teacher.h"
#include "model/student_record_container.h"
#include "storage/ora_db_ini_file.h"

using namespace Qt::Literals::StringLiterals;

TQ8ExamAnswer::TQ8ExamAnswer(const SignedInTeacher *teacher, const AnswerSaveHook *saveHook)
    : m_teacher(teacher), m_saveHook(saveHook)
{
    Clear();
}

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
    DataLevel = source->DataLevel;
}

void TQ8ExamAnswer::LoadFromIni(IniFile &ini, const QString &section)
{
    Id = ini.ReadInteger(section, u"Id"_s, 0);
    QuestionId = ini.ReadInteger(section, u"QuestionId"_s, 0);
    StudentId = ini.ReadInteger(section, u"StudentId"_s, 0);
    Answer = ini.ReadString(section, u"Answer"_s, {});
    FirstAnsTime = ini.ReadDateTime(section, u"FirstAnsTime"_s, {});
    LastAnsTime = ini.ReadDateTime(section, u"LastAnsTime"_s, {});
    AnsCount = ini.ReadInteger(section, u"AnsCount"_s, 0);
    IsRight = ini.ReadBool(section, u"IsRight"_s, false);
    Score = ini.ReadFloat(section, u"Score"_s, 0);
    Memo = ini.ReadString(section, u"Memo"_s, {});
    Orgid = ini.ReadInteger(section, u"Orgid"_s, 0);
    CreateDate = ini.ReadDateTime(section, u"CreateDate"_s, {});
    ActiveTestId = ini.ReadInteger(section, u"ActiveTestId"_s, 0);
    Creator = ini.ReadInteger(section, u"Creator"_s, 0);
    DataLevel = quint8(ini.ReadInteger(section, u"DataLevel"_s, 0));
    UDataModified = ini.ReadBool(section, u"UDataModified"_s, false);
    Modified = false;
}

void TQ8ExamAnswer::SaveToIni(IniFile &ini, const QString &section)
{
    if (StudentRecordContainer::database(ini)) {
        SaveToDatabase(ini, section);
        return;
    }
    ini.WriteInteger(section, u"Id"_s, Id);
    ini.WriteInteger(section, u"QuestionId"_s, QuestionId);
    ini.WriteInteger(section, u"StudentId"_s, StudentId);
    ini.WriteString(section, u"Answer"_s, Answer);
    ini.WriteDateTime(section, u"FirstAnsTime"_s, FirstAnsTime);
    ini.WriteDateTime(section, u"LastAnsTime"_s, LastAnsTime);
    ini.WriteInteger(section, u"AnsCount"_s, AnsCount);
    ini.WriteBool(section, u"IsRight"_s, IsRight);
    ini.WriteFloat(section, u"Score"_s, Score);
    ini.WriteString(section, u"Memo"_s, Memo);
    ini.WriteInteger(section, u"Orgid"_s, Orgid);
    ini.WriteDateTime(section, u"CreateDate"_s, CreateDate);
    ini.WriteInteger(section, u"ActiveTestId"_s, ActiveTestId);
    ini.WriteInteger(section, u"Creator"_s, Creator);
    ini.WriteInteger(section, u"DataLevel"_s, DataLevel);
    ini.WriteBool(section, u"UDataModified"_s, UDataModified);
}

void TQ8ExamAnswer::SaveToDatabase(IniFile &ini, const QString &)
{
    TOraDBIniFile &db = StudentRecordContainer::requireDatabase(ini);
    if (!Modified)
        return;
    SavedToDatabase = false;
    if (m_saveHook && !m_saveHook->before(*this))
        return;
    try {
        SaveSnapshot::guarded(*this, [&] {
            const QuestionBinds binds = AnswerColumns::row(this);
            db.ExecuteSection(kDatabaseSection, u"answers.save"_s, binds.names, binds.values);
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
    const int id = DataLevel == DataLevel::New ? rowId : Id;
    AnswerMedia::upload(db, id, Answer);
    Id = id;
    DataLevel = DataLevel::afterSave(DataLevel);
    SavedToDatabase = true;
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
    Modified = on;
    if (on)
        UDataModified = true;
}

void TQ8ExamAnswer::PrepareUpload(bool on)
{
    if (!on)
        UDataModified = false;
    else if (UDataModified)
        SetModified(true);
}
