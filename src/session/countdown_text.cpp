/*
 * Chooses the countdown label's text and whether it is red. CountdownTextOf picks a helper by view
 * and by whether the question has a time limit, and each helper combines the remaining seconds,
 * the run state and the read-only and answer-shown flags.
 */
#include "session/countdown_text.h"

#include "model/question_type.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kOverviewWarningSeconds = 180;
constexpr int kQuestionWarningSeconds = 6;

QString stateSuffix(const CountdownInput &input)
{
    switch (input.runState) {
    case RunState::Paused:
        return u"(暂停)"_s;
    case RunState::Stopped:
        return input.readOnly ? u"(只读)"_s : u"(停止)"_s;
    case RunState::Running:
        break;
    }
    return {};
}

CountdownText overview(const CountdownInput &input)
{
    const int remaining = std::max(0, input.limit - input.elapsed);
    // Red needs both at most 180 seconds left and at most a third of the limit: with a limit of
    // 600, 180 left is red; with a limit of 300, 150 left is not.
    const bool red = remaining <= kOverviewWarningSeconds && remaining * 3 <= input.limit;
    // Only a running session shows the finish text; a paused or stopped session past the limit
    // shows 0 with its suffix.
    if (input.runState == RunState::Running && input.elapsed >= input.limit)
        return {u"计时结束"_s, true};
    return {CountdownTime(remaining) + stateSuffix(input), red};
}

CountdownText limitedQuestion(const CountdownInput &input)
{
    const int remaining = std::max(0, input.limit - input.elapsed);
    // Checked first, so a shown answer wins over every run state.
    if (input.answerShown)
        return {u"显示答案"_s, true};
    if (input.runState == RunState::Stopped)
        return {input.readOnly ? u"(只读)"_s : u"%1秒(停止)"_s.arg(remaining), false};
    if (remaining == 0)
        return {u"计时结束"_s, true};
    const QString text = u"剩余"_s + CountdownTime(remaining);
    // Red only from 5 seconds down, since 0 seconds left has already returned.
    return {input.runState == RunState::Paused ? text + u"(暂停)"_s : text, remaining < kQuestionWarningSeconds};
}

CountdownText unlimitedQuestion(const CountdownInput &input)
{
    QString name = u"抢答题"_s;
    if (input.questionType == QuestionType::Subjective)
        name = u"问答题"_s;
    else if (input.questionType == QuestionType::FillIn)
        name = u"填空题"_s;
    else if (input.questionType == QuestionType::Video)
        name = u"视频题"_s;
    switch (input.runState) {
    case RunState::Running:
        // Only the default name turns into the press prompt.
        return {name == u"抢答题"_s ? u"请按OK键抢答"_s : name, false};
    case RunState::Paused:
        return {name == u"视频题"_s ? name : name + u"(暂停)"_s, false};
    case RunState::Stopped:
        break;
    }
    return {stateSuffix(input), false};
}

} // namespace

QString CountdownTime(int seconds)
{
    constexpr int kMinute = 60;
    constexpr int kHour = 60 * kMinute;
    // 3725 gives "01:02:05", 125 gives "02:05" and 59 gives "59秒".
    if (seconds >= kHour)
        return u"%1:%2:%3"_s.arg(seconds / kHour, 2, 10, QLatin1Char('0'))
            .arg(seconds % kHour / kMinute, 2, 10, QLatin1Char('0'))
            .arg(seconds % kMinute, 2, 10, QLatin1Char('0'));
    if (seconds >= kMinute)
        return u"%1:%2"_s.arg(seconds / kMinute, 2, 10, QLatin1Char('0'))
            .arg(seconds % kMinute, 2, 10, QLatin1Char('0'));
    return QString::number(seconds) + u"秒"_s;
}

CountdownText CountdownTextOf(const CountdownInput &input)
{
    if (input.view == SessionView::TestOverview)
        return overview(input);
    if (input.view == SessionView::RollCall)
        return {u"点名"_s, false};
    // Any other view shows only the state suffix, which is empty while running.
    if (input.view != SessionView::Question && input.view != SessionView::FullContent)
        return {stateSuffix(input), false};
    return input.limit == SessionLimits::kNoLimit ? unlimitedQuestion(input) : limitedQuestion(input);
}
