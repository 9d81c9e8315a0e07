/*
 * Pure rules for the answer intake: parse splits a reading into tags and data, the two acceptance
 * checks weigh the session's state against them, and the other helpers read the data as an answer,
 * a remote key or a receiver status reply. They keep no state, so they can be called in any order,
 * though TakeReceiverQuestionNumber expects tags that parse has already produced.
 */
#include "session/answer_rules.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace {

// Cuts "[tag…]" off the front of data when data holds the tag: everything up to and
// including the bracket that closes it goes; the value is the text between.
std::optional<QString> takeTag(QString &data, const QString &tag)
{
    // The tag is found anywhere in the data and everything before it goes too: "[qid=12][qno=3]AB"
    // gives the value "12" and leaves "[qno=3]AB".
    const qsizetype start = data.indexOf(tag);
    if (start < 0)
        return std::nullopt;
    const qsizetype valueStart = start + tag.size();
    const qsizetype end = data.indexOf(u']', valueStart);
    // With no closing bracket, the rest of the text is the value and no data is left.
    if (end < 0) {
        const QString value = data.mid(valueStart);
        data.clear();
        return value;
    }
    const QString value = data.mid(valueStart, end - valueStart);
    data.remove(0, end + 1);
    return value;
}

// An absent tag passes. A present tag refuses the reading unless it parses as a number, names the
// shown question and, for qno, lies in 1 to questionCount.
bool outsideSheet(const AcceptanceState &state, const ReadingTags &tags)
{
    if (tags.qno) {
        bool ok = false;
        const int qno = tags.qno->toInt(&ok);
        if (!ok || qno < 1 || qno > state.questionCount || !state.hasQuestion || qno != state.questionQno)
            return true;
    }
    if (tags.qid) {
        bool ok = false;
        const int qid = tags.qid->toInt(&ok);
        if (!ok || !state.hasQuestion || qid != state.questionId)
            return true;
    }
    return false;
}

} // namespace

ReadingTags ReadingTags::parse(const QString &text)
{
    ReadingTags tags;
    tags.data = text;
    tags.qid = takeTag(tags.data, u"[qid="_s);
    tags.qno = takeTag(tags.data, u"[qno="_s);
    // Checked on the original text, so the mark still counts even when cutting a tag removed it.
    tags.comment = text.contains(u"[comment]"_s);
    return tags;
}

bool RefusedSingle(const AcceptanceState &state, const ReadingTags &tags)
{
    // With a limit, the first second and empty or "H" data are refused, but a pause is not.
    // Without a limit, only a running question takes readings.
    const bool limited = state.limit != SessionLimits::kNoLimit;
    return state.readOnly || (limited && state.elapsed < 1) ||
           (state.elapsed >= state.limit && state.timeoutAction != 1) || state.answerShown ||
           state.runState == RunState::Stopped || (!limited && state.runState != RunState::Running) ||
           state.contentOnly || (limited && (tags.data.isEmpty() || tags.data == u"H"_s)) || state.finished ||
           (!state.windowActive && !state.commentMode) || outsideSheet(state, tags);
}

bool RefusedBatch(const AcceptanceState &state, const QString &data)
{
    // Unlike the single check, there is no first-second wait, no sheet check and no comment
    // exception, and a pause does not refuse.
    return state.readOnly || (state.elapsed >= state.limit && state.timeoutAction != 1) || state.answerShown ||
           state.runState == RunState::Stopped || state.contentOnly || data.isEmpty() || data == u"H"_s ||
           state.finished || !state.windowActive;
}

void TakeReceiverQuestionNumber(ReadingTags &tags)
{
    const qsizetype colon = tags.data.indexOf(u':');
    // Only fills a missing qno: "03:AC" gives qno "3" and data "AC".
    if (colon < 1 || tags.qno)
        return;
    bool ok = false;
    const int number = tags.data.left(colon).toInt(&ok);
    if (!ok)
        return;
    tags.qno = QString::number(number);
    tags.data.remove(0, colon + 1);
}

bool IsRightAnswer(const QString &answer, const QString &key)
{
    return answer.trimmed() == key.trimmed();
}

double ScoreOfRightAnswer(double questionScore, double sheetScore)
{
    return questionScore != 0 ? questionScore : sheetScore;
}

std::optional<RemoteKey> RemoteKeyOf(const QString &data)
{
    static const QHash<QString, RemoteKey> keys = {
        {u"A"_s, RemoteKey::Up},   {u"B"_s, RemoteKey::Previous}, {u"C"_s, RemoteKey::Down},  {u"D"_s, RemoteKey::Next},
        {u"E"_s, RemoteKey::Menu}, {u"F"_s, RemoteKey::LockPods}, {u"G"_s, RemoteKey::Enter}, {u"H"_s, RemoteKey::Stop},
    };
    // Only the whole data matches a key, so "AB" is no key.
    const auto key = keys.constFind(data);
    return key == keys.cend() ? std::nullopt : std::optional(*key);
}

ReceiverStatus ReceiverStatusOf(const QString &data)
{
    constexpr qsizetype kStatusBytes = 5;
    if (data.size() < kStatusBytes || data.at(0).unicode() != 0xB1 || data.at(1).unicode() != 0xB2)
        return ReceiverStatus::None;
    switch (data.at(2).unicode()) {
    case 0xFF:
        return ReceiverStatus::DuplicateReceiver;
    case 0xA1:
        return ReceiverStatus::DuplicateCleared;
    default:
        return ReceiverStatus::None;
    }
}
