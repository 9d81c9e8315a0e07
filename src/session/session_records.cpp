/*
 * Reads a session's class, its sheet and an optional stored activity from the database through
 * TQ8OraDBIniFile, or builds roll-call records without it. Each read opens a section with a named
 * query and its key, throws LecternError on an empty result, loads the record from that section
 * and clears the stack. fromDatabase reads the class, then the sheet, then the activity, and
 * changes SkipSections between the reads.
 */
#include "session/session_records.h"

#include "core/lectern_error.h"
#include "core/ole_date.h"
#include "session/roll_call.h"
#include "storage/q8_ora_db_ini_file.h"

using namespace Qt::Literals::StringLiterals;

namespace {

void readClass(TQ8OraDBIniFile &db, int classId, TQ8C_Class &schoolClass)
{
    // An empty result means no class with this id was found, and it is reported with that id.
    db.OpenSection(TQ8C_Class::kDatabaseSection, u"activities.class"_s, {u"classid"_s}, {classId});
    if (db.Eof())
        throw LecternError(u"没有找到班级（id=%1）"_s.arg(classId));
    schoolClass.LoadFromIni(db, TQ8C_Class::kDatabaseSection);
    db.ClearStack();
}

} // namespace

std::unique_ptr<SessionRecords> SessionRecords::fromDatabase(TOracleSession &session, const SignedInTeacher &teacher,
                                                             int classId, int sheetId, int activityId)
{
    auto records = std::make_unique<SessionRecords>(teacher);
    TQ8OraDBIniFile db(session);
    // A new activity is added by the session; the sheet's earlier ones are not needed.
    db.SkipSections = QStringList {TQ8ExamActivity::kDatabaseSection};
    readClass(db, classId, records->schoolClass);

    db.OpenSection(TQ8ExamSheet::kDatabaseSection, u"sheets.load"_s, {u"sheetid"_s}, {sheetId});
    if (db.Eof())
        throw LecternError(u"没有找到试卷（id=%1）"_s.arg(sheetId));
    records->sheet.LoadFromIni(db, TQ8ExamSheet::kDatabaseSection);
    db.ClearStack();

    if (activityId > 0) {
        // Skipping is lifted here so that the activity section is read. The activity is created in
        // the sheet's own list, so the sheet holds it.
        db.SkipSections.clear();
        db.OpenSection(TQ8ExamActivity::kDatabaseSection, u"activities.load"_s, {u"examtestid"_s}, {activityId});
        if (db.Eof())
            throw LecternError(u"没有找到答题活动（id=%1）"_s.arg(activityId));
        TQ8ExamActivity *activity = records->sheet.Activities.Add();
        activity->LoadFromIni(db, TQ8ExamActivity::kDatabaseSection);
        db.ClearStack();
        // The check comes after loading, so an activity of another sheet or class is already in
        // sheet.Activities when the error is thrown. The records are then freed along with the
        // unique_ptr.
        if (activity->SheetID != sheetId || activity->ClassID != classId)
            throw LecternError(u"答题活动（id=%1）不属于所选的试卷和班级"_s.arg(activityId));
        records->storedActivity = activity;
    }
    return records;
}

std::unique_ptr<SessionRecords> SessionRecords::forRollCall(const SignedInTeacher &teacher, const TQ8C_Class &source,
                                                            OleDate now)
{
    auto records = std::make_unique<SessionRecords>(teacher);
    // prepareStandalone also fills an activity, which is dropped on return.
    TQ8ExamActivity unused;
    RollCall::prepareStandalone(records->schoolClass, source, records->sheet, unused, now);
    return records;
}

void SessionRecords::loadClass(TOracleSession &session, int classId, TQ8C_Class &schoolClass)
{
    // A fresh reader with no skipped sections reads just the class.
    TQ8OraDBIniFile db(session);
    readClass(db, classId, schoolClass);
}
