/*
 * Holds one student's record with its answering pod, reads and writes it in ini sections, and with
 * the database container sends only the pod number and status. It also grades the device test:
 * each key press adds its letters and delay, and the result is recomputed after every press.
 */
#include "model/student_info.h"

#include "model/file_format_version.h"
#include "model/student_record_container.h"
#include "storage/ora_db_ini_file.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kStudentNoPrefix = u"20990000"_s;
constexpr int kStudentNoSeatDigits = 2;

// The device test passes with at least this many distinct keys, all of them required.
constexpr int kTestMinKeys = 7;
const QString kTestRequiredKeys = u"ABCDEH"_s;
constexpr QChar kStudentLastKey = u'F';
constexpr QChar kTeacherLastKey = u'G';

} // namespace

void TQ8CStudentInfo::Clear()
{
    Id = 0;
    Rid = 0;
    Name.clear();
    Memo.clear();
    Answer.clear();
    PodNo = 0;
    PodStatus.clear();
    SeatNo = 0;
    StudentNo.clear();
    StudentPwd.clear();
    CreateDate = {};
    Status = 0;
    PodChanged = false;
}

void TQ8CStudentInfo::Assign(const TQ8CStudentInfo *source)
{
    if (!source) {
        Clear();
        return;
    }
    Id = source->Id;
    Rid = source->Rid;
    Name = source->Name;
    Memo = source->Memo;
    Answer = source->Answer;
    PodNo = source->PodNo;
    PodStatus = source->PodStatus;
    SeatNo = source->SeatNo;
    StudentNo = source->StudentNo;
    StudentPwd = source->StudentPwd;
    CreateDate = source->CreateDate;
    Status = source->Status;
    PodChanged = source->PodChanged;
}

void TQ8CStudentInfo::LoadFromIni(IniFile &ini, const QString &section)
{
    // Fields newer than the file's format version are not read and keep their values.
    const int version = FileFormatVersion::current();
    Id = ini.ReadInteger(section, u"Id"_s, 0);
    Rid = ini.ReadInteger(section, u"Rid"_s, 0);
    Name = ini.ReadString(section, u"Name"_s, {});
    Memo = ini.ReadString(section, u"Memo"_s, {});
    Answer = ini.ReadString(section, u"Answer"_s, {});
    PodNo = ini.ReadInteger(section, u"PodNo"_s, 0);
    PodStatus = ini.ReadString(section, u"PodStatus"_s, {});
    SeatNo = ini.ReadInteger(section, u"SeatNo"_s, 0);
    if (version >= kStudentNoFromVersion) {
        StudentNo = ini.ReadString(section, u"StudentNo"_s, {});
        StudentPwd = ini.ReadString(section, u"StudentPwd"_s, {});
    }
    // A missing student number is built from the prefix and the seat padded to two digits: seat 7
    // gives the prefix followed by "07", seat 123 the prefix followed by "123".
    if (StudentNo.isEmpty())
        StudentNo = kStudentNoPrefix + QString::number(SeatNo).rightJustified(kStudentNoSeatDigits, u'0');
    if (version >= kUserNameFromVersion)
        UserName = ini.ReadString(section, u"UserName"_s, {});
    CreateDate = ini.ReadDateTime(section, u"CreateDate"_s, {});
    Status = quint8(ini.ReadInteger(section, u"Status"_s, 0));
    PodChanged = ini.ReadBool(section, u"PodChanged"_s, false);
}

void TQ8CStudentInfo::SaveToIni(IniFile &ini, const QString &section)
{
    if (StudentRecordContainer::database(ini)) {
        SaveToDatabase(ini, section);
        return;
    }
    ini.WriteInteger(section, u"Id"_s, Id);
    ini.WriteInteger(section, u"Rid"_s, Rid);
    ini.WriteString(section, u"Name"_s, Name);
    ini.WriteString(section, u"Memo"_s, Memo);
    ini.WriteString(section, u"Answer"_s, Answer);
    ini.WriteInteger(section, u"PodNo"_s, PodNo);
    ini.WriteString(section, u"PodStatus"_s, PodStatus);
    ini.WriteInteger(section, u"SeatNo"_s, SeatNo);
    ini.WriteString(section, u"StudentNo"_s, StudentNo);
    ini.WriteString(section, u"StudentPwd"_s, StudentPwd);
    ini.WriteString(section, u"UserName"_s, UserName);
    ini.WriteDateTime(section, u"CreateDate"_s, CreateDate);
    ini.WriteInteger(section, u"Status"_s, Status);
    ini.WriteBool(section, u"PodChanged"_s, PodChanged);
}

void TQ8CStudentInfo::SaveToDatabase(IniFile &ini, const QString &)
{
    TOraDBIniFile &db = StudentRecordContainer::requireDatabase(ini);
    // Only a modified record is sent; an unmodified one keeps PodChanged.
    if (!Modified)
        return;
    // A teacher sends nothing and only has Modified cleared.
    if (IsTeacher()) {
        Modified = false;
    } else {
        db.ExecuteSection(u"TQ8CStudentInfo"_s, u"students.save_pod"_s, {u"res_id"_s, u"podno"_s, u"podstatus"_s},
                          {Id, PodNo, PodStatus});
    }
    PodChanged = false;
}

void TQ8CStudentInfo::PrepareUpload(bool on)
{
    // Off drops the pod change; on turns it into Modified so the next database save sends it.
    if (!on)
        PodChanged = false;
    else if (PodChanged)
        Modified = true;
}

void TQ8CStudentInfo::AddTestPress(const QString &keyText, int delay)
{
    QString keys = keyText;
    // The two-letter key names become single letters first, so "Ok" counts as G; then each letter
    // is counted once, whatever its order.
    keys.replace(u"Re"_s, u"H"_s).replace(u"Ok"_s, u"G"_s);
    for (QChar key : std::as_const(keys))
        if (key.isLetter() && !TestKeys.contains(key))
            TestKeys += key;
    ++TestKeyCount;
    // Every call counts one press, even one adding no new letter.
    TestDelayTotal += delay;
    TestResult = gradeTest();
}

void TQ8CStudentInfo::ResetTest()
{
    TestKeys.clear();
    TestKeyCount = 0;
    TestDelayTotal = 0;
    TestResult = 0;
}

int TQ8CStudentInfo::gradeTest() const
{
    const int keys = int(TestKeys.size());
    const QChar lastKey = Id == kTeacherId ? kTeacherLastKey : kStudentLastKey;
    // The last key is G for the teacher's record and F for a student's.
    bool complete = keys >= kTestMinKeys && TestKeys.contains(lastKey);
    for (QChar key : kTestRequiredKeys)
        complete = complete && TestKeys.contains(key);
    // An incomplete test reports how many distinct keys were seen so far.
    if (!complete)
        return keys;
    // Example: 7 presses with a total delay of 8 give 8 / 8 = 1.0 and pass; a total of 9 gives
    // 1.125 and is too slow.
    const double averageDelay = double(TestDelayTotal) / (TestKeyCount + 1);
    return averageDelay <= 1.0 ? kTestPassed : kTestTooSlow;
}
