/*
 * Implements the exam activity: its persisted fields, the answers and class it points at, and its
 * two save paths. Ini loading and saving handle the fields and then delegate to the answer list
 * and the class under subsections. With the database container, answers and class load through
 * their own statements, and saving goes through SaveToDatabase inside a SaveSnapshot guard. That
 * save writes the activity row first so that a new activity gets its Id. It then points the
 * answers at that Id, saves answers and class, and reports an ended activity to the server once.
 */
#include "model/exam_activity.h"

#include "core/diagnostic_log.h"
#include "core/gbk.h"
#include "core/keyboard_state.h"
#include "model/answer_upload_report.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_class.h"
#include "model/save_snapshot.h"
#include "model/signed_in_teacher.h"
#include "model/student_record_container.h"
#include "storage/ora_db_ini_file.h"

#include <QUuid>

#include <cstdlib>
#include <initializer_list>

using namespace Qt::Literals::StringLiterals;
using namespace StudentRecordContainer;

namespace {

// Column widths of the activity table, in GBK bytes.
constexpr int kCaptionMaxBytes = 400;
constexpr int kTypeNameMaxBytes = 100;
constexpr int kMemoMaxBytes = 400;

// Answers that came within this time of each other are shown as one moment.
constexpr qint64 kSameMomentMs = 90'000;

// Output bind through which the save statement returns either the row id or kAlreadyUploaded.
const QString kIdOutput = u"res_id"_s;
const QString kDateTimeFormat = u"yyyy/MM/dd hh:mm"_s;
const QString kDateFormat = u"yyyy/MM/dd"_s;
const QString kTimeFormat = u"hh:mm"_s;
const QString kRangeSeparator = u"至"_s;

// Braced, upper-case UUID used as the activity's Memo, the value by which the server recognises an
// activity it already stored.
QString newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString formatted(OleDate date, const QString &format)
{
    return date.toDateTime().toString(format);
}

// The first non-zero of the dates, else zero.
OleDate firstSet(std::initializer_list<OleDate> dates)
{
    // Order matters: callers list the preferred date first. For example, {LastAnsTime,
    // FirstAnsTime, CreateDate} falls back to CreateDate only when both answer times are zero.
    for (OleDate date : dates)
        if (date != OleDate{})
            return date;
    return {};
}

} // namespace

// The owned list and class are declared before the two pointers, so m_answers and m_examClass can
// safely start out pointing at them.
TQ8ExamActivity::TQ8ExamActivity(const SignedInTeacher *teacher, const AnswerSaveHook *answerSaveHook)
    : m_teacher(teacher), m_answerSaveHook(answerSaveHook),
      m_ownAnswers(std::make_unique<TQ8ExamAnswerList>(teacher, answerSaveHook)),
      m_ownExamClass(std::make_unique<TQ8C_Class>()), m_answers(m_ownAnswers.get()),
      m_examClass(m_ownExamClass.get())
{
    // Clear stamps the teacher's org and user, a fresh Memo and the creation time, and clears the
    // class.
    Clear();
}

TQ8ExamActivity::~TQ8ExamActivity() = default;

std::unique_ptr<TQ8ExamActivity> TQ8ExamActivity::Create() const
{
    return std::make_unique<TQ8ExamActivity>(m_teacher, m_answerSaveHook);
}

void TQ8ExamActivity::Clear()
{
    Id = 0;
    SheetID = 0;
    ClassID = 0;
    Caption.clear();
    TypeName.clear();
    Memo = newGuid();
    CurrentQuestion = 0;
    // With a null teacher, the stamps come from whatever orNobody returns.
    const SignedInTeacher &teacher = SignedInTeacher::orNobody(m_teacher);
    OrgId = int(teacher.orgId);
    Creator = int(teacher.userId);
    CreateDate = ServerNow();
    DataLevel = DataLevel::New;
    ExamStatus = 0;
    // A cleared activity has not reported an end to the server.
    m_endReported = false;
    // Clears whichever class ExamClass points at, which may be a session's live object set through
    // SetExamClass.
    m_examClass->Clear();
}

void TQ8ExamActivity::Assign(const TQ8ExamActivity *source)
{
    if (!source) {
        Clear();
        return;
    }
    Id = source->Id;
    SheetID = source->SheetID;
    ClassID = source->ClassID;
    Caption = source->Caption;
    TypeName = source->TypeName;
    Memo = source->Memo;
    CurrentQuestion = source->CurrentQuestion;
    OrgId = source->OrgId;
    Creator = source->Creator;
    CreateDate = source->CreateDate;
    DataLevel = source->DataLevel;
    ExamStatus = source->ExamStatus;
    // Answers and class are not copied; this activity keeps pointing at its own.
    m_endReported = source->m_endReported;
}

void TQ8ExamActivity::SetAnswers(TQ8ExamAnswerList *answers)
{
    m_answers = answers ? answers : m_ownAnswers.get();
}

void TQ8ExamActivity::SetExamClass(TQ8C_Class *examClass)
{
    m_examClass = examClass ? examClass : m_ownExamClass.get();
}

void TQ8ExamActivity::LoadFromIni(IniFile &ini, const QString &section)
{
    Id = ini.ReadInteger(section, u"Id"_s, 0);
    SheetID = ini.ReadInteger(section, u"SheetID"_s, 0);
    ClassID = ini.ReadInteger(section, u"ClassID"_s, 0);
    Caption = ini.ReadString(section, u"Caption"_s, {});
    TypeName = ini.ReadString(section, u"TypeName"_s, {});
    Memo = ini.ReadString(section, u"Memo"_s, {});
    CurrentQuestion = ini.ReadInteger(section, u"CurrentQuestion"_s, 0);
    OrgId = ini.ReadInteger(section, u"OrgId"_s, 0);
    Creator = ini.ReadInteger(section, u"Creator"_s, 0);
    CreateDate = ini.ReadDateTime(section, u"CreateDate"_s, {});
    DataLevel = quint8(ini.ReadInteger(section, u"DataLevel"_s, 0));
    ExamStatus = quint8(ini.ReadInteger(section, u"ExamStatus"_s, 0));
    UDataModified = ini.ReadBool(section, u"UDataModified"_s, false);

    // Example: ExamStatus 1 with DataLevel Changed from a data file is not yet reported, so the
    // database save that stores it will tell the server.
    TOraDBIniFile *db = database(ini);
    // An uploaded copy without changes since is what the server holds.
    m_endReported = ExamStatus == 1 && (db || (DataLevel == DataLevel::Stored && !UDataModified));
    if (!db) {
        Answers().LoadFromIni(ini, section + u"Answers"_s);
        ExamClass().LoadFromIni(ini, section + u"ExamClass"_s);
        return;
    }
    // The answer list is loaded while the answers statement for this Id is open, then that section
    // is closed before the class statement opens.
    db->OpenSection(TQ8ExamAnswer::kDatabaseSection, u"activities.answers"_s, {u"examtestid"_s}, {Id});
    Answers().LoadFromIni(ini, section + u"Answers"_s);
    db->CloseSection();
    db->OpenSection(TQ8C_Class::kDatabaseSection, u"activities.class"_s, {u"classid"_s}, {ClassID});
    // A missing class row leaves the class as it was instead of loading empty values.
    if (!db->Eof())
        ExamClass().LoadFromIni(ini, section + u"ExamClass"_s);
    db->CloseSection();
}

void TQ8ExamActivity::SaveToIni(IniFile &ini, const QString &section)
{
    // A LocalOnly activity writes nothing to either kind of container.
    if (LocalOnly)
        return;
    if (database(ini)) {
        SaveToDatabase(ini, section);
        return;
    }
    ini.WriteInteger(section, u"Id"_s, Id);
    ini.WriteInteger(section, u"SheetID"_s, SheetID);
    ini.WriteInteger(section, u"ClassID"_s, ClassID);
    ini.WriteString(section, u"Caption"_s, Caption);
    ini.WriteString(section, u"TypeName"_s, TypeName);
    ini.WriteString(section, u"Memo"_s, Memo);
    ini.WriteInteger(section, u"CurrentQuestion"_s, CurrentQuestion);
    ini.WriteInteger(section, u"OrgId"_s, OrgId);
    ini.WriteInteger(section, u"Creator"_s, Creator);
    ini.WriteDateTime(section, u"CreateDate"_s, CreateDate);
    ini.WriteInteger(section, u"DataLevel"_s, DataLevel);
    ini.WriteInteger(section, u"ExamStatus"_s, ExamStatus);
    ini.WriteBool(section, u"UDataModified"_s, UDataModified);
    Answers().SaveToIni(ini, section + u"Answers"_s);
    ExamClass().SaveToIni(ini, section + u"ExamClass"_s);
}

void TQ8ExamActivity::SaveToDatabase(IniFile &ini, const QString &section)
{
    TOraDBIniFile &db = requireDatabase(ini);
    if (LocalOnly)
        return;
    // Everything KeepSaveState lists is what the guard puts back if saveToDatabase throws.
    SaveSnapshot::guarded(*this, [&] { saveToDatabase(db, section); });
}

void TQ8ExamActivity::saveToDatabase(TOraDBIniFile &db, const QString &section)
{
    // A new activity with answers needs its row even when unmodified, because its answers take its
    // Id. A new one without answers writes no row.
    const bool writeRow = Modified || (DataLevel == DataLevel::New && Answers().Count() > 0);
    // When another copy already uploaded this activity, the whole save stops and neither answers
    // nor class are saved.
    if (writeRow && !writeActivityRow(db))
        return;
    // Answers are saved only once the activity has a stored row. A new activity still New here has
    // no answers, since otherwise its row would have been written and its level made Stored.
    if (DataLevel != DataLevel::New) {
        for (TQ8ExamAnswer &answer : Answers()) {
            // An answer with a different ActiveTestId is pointed at this Id and marked modified so
            // that its own save writes it. For example, answers carrying 0 get the freshly
            // inserted activity's id.
            if (answer.ActiveTestId != Id) {
                answer.ActiveTestId = Id;
                answer.SetModified(true);
            }
        }
        Answers().SaveToIni(db, section + u"Answers"_s);
    }
    // The class groups are saved whether or not the activity row was written.
    ExamClass().SaveToIni(db, section + u"ExamClass"_s);
    // Reports the end only once the row is stored. m_endReported is part of the snapshot, so a
    // failed save leaves it unreported.
    if (ExamStatus == 1 && DataLevel == DataLevel::Stored && !m_endReported) {
        tellServerEnded(db);
        m_endReported = true;
    }
}

void TQ8ExamActivity::KeepSaveState(SaveSnapshot &snapshot)
{
    snapshot.keep(Id);
    snapshot.keep(DataLevel);
    snapshot.keep(SheetID);
    snapshot.keep(Memo);
    snapshot.keep(Modified);
    snapshot.keep(UDataModified);
    snapshot.keep(m_endReported);
    Answers().KeepSaveState(snapshot);
    ExamClass().KeepSaveState(snapshot);
}

bool TQ8ExamActivity::writeActivityRow(TOraDBIniFile &db)
{
    // The run-over tag is stripped before saving, so it is not written to the memo column.
    Memo.remove(kRunOverTag);
    // Only a new upload may take a new identity: a stored activity keeps the one its row has.
    if (DataLevel == DataLevel::New && (Memo.trimmed().isEmpty() || KeyboardState::current().controlHeld()))
        Memo = newGuid();
    // Text columns are cut to their GBK byte widths. The Id goes in under the output bind's name
    // and comes back through it.
    db.ExecuteSection(kDatabaseSection, u"activities.save"_s,
                      {kIdOutput, u"datalevel"_s, u"sheetid"_s, u"classid"_s, u"caption"_s, u"typename"_s,
                       u"memo"_s, u"currentquestion"_s, u"orgid"_s, u"creator"_s, u"createdate"_s,
                       u"examstatus"_s},
                      {Id, int(DataLevel), SheetID, ClassID, Gbk::truncated(Caption, kCaptionMaxBytes),
                       Gbk::truncated(TypeName, kTypeNameMaxBytes), Gbk::truncated(Memo, kMemoMaxBytes),
                       CurrentQuestion, OrgId, Creator, QVariant::fromValue(CreateDate), int(ExamStatus)});
    // For a new activity this is the new row id, or kAlreadyUploaded when its Memo is already
    // stored.
    const int result = int(db.ReadOutput(kIdOutput).toInteger());
    // Only a new activity can be rejected this way. Id and DataLevel stay unchanged, and a message
    // naming the caption goes to the upload report and the log.
    if (DataLevel == DataLevel::New && result == kAlreadyUploaded) {
        const QString text = u"保存活动失败："_s + Caption + u" 已从另一个U盘上传"_s;
        AnswerUploadReport::appendMessage(text);
        WriteLog(text);
        return false;
    }
    // A stored activity keeps its Id, whatever the output holds.
    if (DataLevel == DataLevel::New)
        Id = result;
    // New and Changed become Stored; Deleted stays as it is.
    DataLevel = DataLevel::afterSave(DataLevel);
    return true;
}

void TQ8ExamActivity::tellServerEnded(TOraDBIniFile &db)
{
    db.ExecuteSection(u"TQ8ExamActivityEnd"_s, u"ops.end_activity_of_type"_s, {u"id"_s, u"typename"_s},
                      {Id, TypeName});
}

void TQ8ExamActivity::SetModified(bool on)
{
    // Turning Modified off leaves UDataModified set. In this file only a load or
    // PrepareUpload(false) resets it.
    Modified = on;
    if (on)
        UDataModified = true;
}

bool TQ8ExamActivity::IsModified() const
{
    // A fresh activity with 0 answers is not modified even after SetModified(true), unless its
    // answers or class report changes.
    return (Modified && Answers().Count() > 0) || Answers().IsModified() || ExamClass().IsModified();
}

void TQ8ExamActivity::ClearModified(bool keep)
{
    // keep works both ways: ClearModified(true) marks the activity, its answers and its class as
    // modified.
    SetModified(keep);
    Answers().ClearModified(keep);
    ExamClass().ClearModified(keep);
}

bool TQ8ExamActivity::HasPendingUpload() const
{
    return (UDataModified && Answers().Count() > 0) || Answers().HasPendingUpload() || ExamClass().HasPendingUpload();
}

void TQ8ExamActivity::PrepareUpload(bool on)
{
    // Off drops the upload marks. On turns a remaining UDataModified back into Modified so that
    // the next save writes it.
    if (!on)
        UDataModified = false;
    else if (UDataModified)
        SetModified(true);
    Answers().PrepareUpload(on);
    ExamClass().PrepareUpload(on);
}

QString TQ8ExamActivity::TimeRangeText() const
{
    OleDate start;
    OleDate end;
    for (const TQ8ExamAnswer &answer : Answers()) {
        // Each answer starts at its first answer time, else its creation. It ends at its last
        // answer time, then its first, then its creation. A zero start is ignored.
        const OleDate first = firstSet({answer.FirstAnsTime, answer.CreateDate});
        if (first != OleDate{} && (start == OleDate{} || first < start))
            start = first;
        const OleDate last = firstSet({answer.LastAnsTime, answer.FirstAnsTime, answer.CreateDate});
        if (last > end)
            end = last;
    }
    // With no dated answer, the range starts at the activity's CreateDate when it has answers,
    // otherwise at the server's current time.
    if (start == OleDate{})
        start = Answers().Count() > 0 ? CreateDate : ServerNow();
    if (end == OleDate{})
        end = start;

    // OleDate counts fractional days. For example, a difference of 0.001 days is 86 400 ms, which
    // is within 90 000 and so shown as one moment.
    if (std::llabs(qRound64((end.days - start.days) * OleDate::kMsecsPerDay)) <= kSameMomentMs)
        return formatted(start, kDateTimeFormat);
    // Same calendar date: the date is written once, followed by the two times.
    if (start.date() == end.date())
        return formatted(start, kDateFormat) + u' ' + formatted(start, kTimeFormat) + kRangeSeparator
            + formatted(end, kTimeFormat);
    return formatted(start, kDateTimeFormat) + kRangeSeparator + formatted(end, kDateTimeFormat);
}
