/*
 * Uploads a teacher's pending offline records in one transaction, through a TQ8OraDBIniFile on the
 * given session. Run saves the file first when uploads are pending, clears old conflict text, and
 * registers the changeable flags with a snapshot. It then writes the groups, followed by each
 * changed activity's students and activity. Conflict warnings or any exception roll back and
 * rethrow. On success Run counts the answers, ends the upload preparation and saves the file
 * again; a failure of that save becomes fileError.
 */
#include "userdata/offline_upload.h"

#include "core/lectern_error.h"
#include "model/answer_upload_report.h"
#include "model/exam_activity.h"
#include "model/exam_answer_list.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/save_snapshot.h"
#include "model/stu_group_list.h"
#include "model/student_info.h"
#include "storage/q8_ora_db_ini_file.h"
#include "userdata/q8_user.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kGroupsSection = u"StuGroups"_s;
const QString kStudentsSection = u"Q8Students"_s;
const QString kActivitySection = u"Q8ExamActivity"_s;

} // namespace

OfflineUpload::Result OfflineUpload::Run(TQ8User &user, const QString &folder)
{
    if (user.HasPendingUpload()) {
        const AnswerUploadReport::OfflineSaveScope offlineSave;
        user.SaveToFile(folder);
    }
    // Conflicts told by the records during this upload, not left from another save.
    AnswerUploadReport::takeMessageText();
    // The report's counter is shared, so the answers are a difference: 120 before and 135 after
    // give 15.
    const int answersBefore = AnswerUploadReport::uploadedAnswers();
    Result result;

    TQ8OraDBIniFile db(m_session);
    // The teacher, sheet and class sections are not written; groups, students and activities are.
    db.SkipSections = {u"TQ8User"_s, TQ8ExamSheet::kDatabaseSection, u"TQ8C_Class"_s};
    SaveSnapshot snapshot;
    keepState(user, snapshot);
    try {
        snapshot.run([&] {
            user.PrepareUpload(true);
            uploadAll(user, db, result);
            const QString warnings = AnswerUploadReport::takeMessageText().trimmed();
            if (!warnings.isEmpty())
                throw LecternError(warnings + kForceHint);
            stage(Stage::BeforeCommit);
            db.Commit();
        });
    } catch (...) {
        try {
            // A failing rollback is ignored, so the original error is the one rethrown.
            db.Rollback();
        } catch (const LecternError &) {
            // The work is gone with its connection.
        }
        throw;
    }
    result.answers = AnswerUploadReport::uploadedAnswers() - answersBefore;
    user.PrepareUpload(false);
    stage(Stage::Committed);

    try {
        const AnswerUploadReport::OfflineSaveScope offlineSave;
        // The flags are cleared only when this save succeeds. Otherwise they stay set, and the
        // committed upload still returns, with fileError.
        user.SaveToFile(folder);
        user.Sheets().ClearModified(false);
        user.Modified = false;
    } catch (const LecternError &error) {
        result.fileError = error.text();
    }
    return result;
}

// What the upload changes beyond the records' own saves: the students' pod marks, and
// the flags that PrepareUpload raises.
void OfflineUpload::keepState(TQ8User &user, SaveSnapshot &snapshot) const
{
    snapshot.keep(user.Modified);
    for (TQ8ExamSheet &sheet : user.Sheets()) {
        sheet.KeepSaveState(snapshot);
        for (TQ8ExamActivity &activity : sheet.Activities) {
            for (TQ8CStudentInfo &student : activity.ExamClass().Students) {
                snapshot.keep(student.Modified);
                snapshot.keep(student.PodChanged);
            }
        }
    }
}

void OfflineUpload::uploadAll(TQ8User &user, TQ8OraDBIniFile &db, Result &result)
{
    for (TQ8ExamSheet &sheet : user.Sheets())
        for (TQ8ExamActivity &activity : sheet.Activities)
            if (activity.ExamClass().StuGroups().Count() > 0)
                activity.ExamClass().SaveToIni(db, kGroupsSection);

    for (TQ8ExamSheet &sheet : user.Sheets()) {
        for (TQ8ExamActivity &activity : sheet.Activities) {
            // Unchanged activities are skipped, and the changed-answer count is read before the
            // activity is saved.
            if (!activity.IsModified())
                continue;
            const int changedAnswers = activity.Answers().ModifiedCount();
            activity.ExamClass().Students.SaveToIni(db, kStudentsSection);
            activity.SaveToDatabase(db, kActivitySection);
            ++result.activities;
            if (m_progress)
                m_progress(u"%1 / %2：%3 条答案"_s.arg(sheet.Title, activity.Caption).arg(changedAnswers));
            // Called after each activity, so a test can fail the upload part way through, before
            // the commit.
            stage(Stage::ActivitySaved);
        }
    }
}

void OfflineUpload::stage(Stage stage) const
{
    if (m_stageHook)
        m_stageHook(stage);
}
