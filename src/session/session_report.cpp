/*
 * Fills a SessionReport with pointers to the controller's live class, students, activity and
 * sheet. It also builds the report's first page from the current question, once with the key and
 * once without. Outside the question view, or with no current question, both details carry only
 * the no-question title.
 */
#include "session/session_report.h"

#include "core/local_settings.h"
#include "model/exam_activity.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "session/answer_detail.h"
#include "session/session_controller.h"

SessionReport SessionReport::of(SessionController &session)
{
    SessionReport report;
    report.students = &session.Class().Students;
    report.schoolClass = &session.Class();
    report.activity = &session.Activity();
    report.sheet = &session.Sheet();
    report.showKey = session.AnswerShown();
    // The current question counts only while the question view is shown.
    const TQ8ExamQuestion *question = session.View() == SessionView::Question ? session.CurrentQuestion() : nullptr;
    if (!question) {
        report.withKey.title = TAnswerDetailRec::kNoQuestion;
        report.withoutKey.title = TAnswerDetailRec::kNoQuestion;
        return report;
    }
    // The same student list and question give both details; only the key flag differs.
    const AnswerDetail detail(session.Services().settings.session.showRealName);
    report.withKey = detail.BuildReportDetail(session.Class().Students, *question, true);
    report.withoutKey = detail.BuildReportDetail(session.Class().Students, *question, false);
    return report;
}
