/*
 * Copies sheet, question and activity data into a terminal message. FillSheet and FillQuestion
 * overwrite plain fields. The tag steps append bracketed tags to custom_param3 only when the tag's
 * opening text is absent, so a repeated call keeps the first value. Without a sheet, the lock
 * reads as the unlocked marker and the slides flag as False. Without an activity, its tag fields
 * stay empty.
 */
#include "devices/terminal/sheet_fields.h"

#include "core/gbk.h"
#include "devices/message/terminal_message.h"
#include "model/exam_activity.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kShowSlidesTag = u"[showPPT="_s;
const QString kChoiceCountTag = u"[ChoiceCount="_s;
const QString kActiveTestTag = u"[ActiveTestId="_s;
const QString kUnlocked = u"[UNLOCK]"_s;

} // namespace

void SheetFields::FillSheet(TQ8CMsg &msg) const
{
    if (!m_sheet) {
        msg.lock_pwd = kUnlocked;
        return;
    }
    msg.qcount = QString::number(m_sheet->Questions.Count());
    msg.pageno = m_sheet->PageNo;
    msg.pagecount = m_sheet->PageCount;
    msg.pageinfo = m_sheet->PageInfo;
    msg.fileserver = m_sheet->FileServer;
    // An empty password gives the same unlocked marker as having no sheet.
    msg.lock_pwd = m_sheet->LockPassword.isEmpty() ? kUnlocked : m_sheet->LockPassword;
}

void SheetFields::AddShowSlidesTag(TQ8CMsg &msg) const
{
    if (!msg.custom_param3.contains(kShowSlidesTag))
        msg.custom_param3 += kShowSlidesTag + (m_sheet && m_sheet->ShowSlides ? u"True]"_s : u"False]"_s);
}

const TQ8ExamQuestion *SheetFields::CurrentQuestion() const
{
    return m_sheet ? m_sheet->Questions.Current() : nullptr;
}

void SheetFields::FillCurrentQuestion(TQ8CMsg &msg) const
{
    if (const TQ8ExamQuestion *current = CurrentQuestion())
        FillQuestion(*current, msg);
}

void SheetFields::FillQuestion(const TQ8ExamQuestion &question, TQ8CMsg &msg) const
{
    msg.qid = QString::number(question.Id);
    msg.qno = QString::number(question.Qno);
    // The question counts as current only by address, so a copy of the current question does not.
    // When current is true, m_sheet is non-null.
    const bool current = CurrentQuestion() == &question;
    msg.qtype = current && !m_sheet->QuesTypeOverride.isEmpty() ? m_sheet->QuesTypeOverride
                                                                : QString::number(question.QuestionType);
    // The time limit falls back from the question to the sheet default, then to 20 seconds. For
    // example, a question limit of 0 with a sheet default of -1 gives 20.
    int timeLimit = question.TimeLimit;
    if (timeLimit <= 0 && m_sheet)
        timeLimit = m_sheet->DefTimeLimit;
    if (timeLimit <= 0)
        timeLimit = kDefaultTimeLimitSeconds;
    msg.time_limit = msg.custom_param1 = QString::number(timeLimit);
    msg.custom_param2 = question.Memo;
    if (!msg.custom_param3.contains(kChoiceCountTag))
        msg.custom_param3 += kChoiceCountTag + QString::number(question.Bak_Answer_Num) + u']';
    // The caption tag is appended in the same step, so it is only ever added together with the
    // ActiveTestId tag.
    if (!msg.custom_param3.contains(kActiveTestTag))
        msg.custom_param3 += kActiveTestTag + (m_activity ? m_activity->Memo : QString()) + u"][ActiveTestCaption="_s
                             + (m_sheet ? m_sheet->CourseName : QString()) + u'-'
                             + (m_activity ? m_activity->Caption : QString()) + u']';
    // Without a title, the content fields keep whatever the message already held.
    if (!question.Title.isEmpty()) {
        msg.content_type = u"text"_s;
        msg.content_size = QString::number(Gbk::byteLength(question.Title));
        msg.content_body = question.Title;
    }
}
