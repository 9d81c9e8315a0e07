/*
 * Builds every page of one activity's report from a copy of ReportData when the report is
 * constructed. The constructor collects the answered questions (those with a non-blank answer
 * text) and sizes the score bands from their total against the sheet's total. It then fills the
 * question, student, wrong-question and ranking pages in that order. groupRows and groupingMenus
 * are computed on request from the same copy. m_answered points into m_data.questions, so that
 * list must stay unchanged after construction.
 */
#include "reports/activity_report.h"

#include "core/gbk.h"
#include "model/question_type.h"
#include "reports/report_format.h"

#include <QMap>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using ReportFormat::fixed2;
using ReportFormat::number2;
using ReportFormat::scoreText;

namespace {

// Labels are padded first with full-width blanks up to 5 GBK bytes, then with spaces up to 6. For
// example, "3号" is 3 bytes (GBK counts a Chinese character as two), so it gets one full-width
// blank to reach 5 and then one space to reach 6.
constexpr int kPaddedLabelFullWidthBytes = 5;
constexpr int kPaddedLabelBytes = 6;
const QString kFullWidthBlank = u"　"_s;

bool isOpen(quint8 type)
{
    // Type 0 and every type numbered after TrueFalse count as open questions: their answers are
    // tallied as text, not compared with a key.
    return type == 0 || type > QuestionType::TrueFalse;
}

// True/false questions read "对" for the true key and "错" for the false one.
QString choiceText(const ReportQuestion &question, const QString &key)
{
    if (question.type == QuestionType::TrueFalse) {
        if (key == QuestionType::kTrueKey)
            return u"对"_s;
        if (key == QuestionType::kFalseKey)
            return u"错"_s;
    }
    return key;
}

// The students' tally key of one answer text.
QString tallyKey(const ReportQuestion &question, const QString &answerText)
{
    // The checks run in this order. Blank text means absent, a lone "-" means unanswered, and
    // uploaded pictures and open answers each fall into one shared bucket. Only objective answers
    // keep their own text as the key, so "B" is counted under "B".
    const QString text = answerText.trimmed();
    if (text.isEmpty())
        return ActivityReport::kAbsent;
    if (text == u"-"_s)
        return ActivityReport::kUnanswered;
    if (text.contains(ActivityReport::kUploadedPicture))
        return ActivityReport::kPicture;
    if (isOpen(question.type))
        return ActivityReport::kText;
    return text;
}

QStringList candidateKeys(const ReportQuestion &question)
{
    // Every option of an objective question gets a tally even when nobody chose it: A and B for
    // true/false, otherwise A to D plus E and F when present. A non-empty key outside that set,
    // such as "AC", is added so the right answer still appears.
    if (!question.isObjective())
        return {};
    QStringList keys{u"A"_s, u"B"_s};
    if (question.type != QuestionType::TrueFalse) {
        keys << u"C"_s << u"D"_s;
        if (question.hasOptionE)
            keys << u"E"_s;
        if (question.hasOptionF)
            keys << u"F"_s;
    }
    if (!question.trimmedKey().isEmpty() && !keys.contains(question.trimmedKey()))
        keys << question.trimmedKey();
    return keys;
}

// Case-insensitive text order; "缺席" last.
void sortTallyKeys(QStringList &keys)
{
    // Absent sorts after everything else. Otherwise a case-insensitive comparison decides, and a
    // case-sensitive < breaks ties, so "a" and "A" always land in the same order.
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        const bool aAbsent = a == ActivityReport::kAbsent;
        const bool bAbsent = b == ActivityReport::kAbsent;
        if (aAbsent != bAbsent)
            return bAbsent;
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
}

QString percentOf(int part, int whole)
{
    // A whole of 0 is divided as 1, so 0 out of 0 gives 0 instead of a division by zero.
    return fixed2(part * 100.0 / (whole > 0 ? whole : 1));
}

// Labels joined by a blank, a new line after every five.
QString memberText(const QStringList &labels)
{
    QString text;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (i > 0)
            text += i % ActivityReport::kItemsPerLine == 0 ? u"\r\n"_s : u" "_s;
        text += labels[i];
    }
    return text;
}

} // namespace

ActivityReport::ActivityReport(ReportData data, ReportOptions options) : m_data(std::move(data)), m_options(options)
{
    m_data.indexAnswers();
    m_data.markAnswersMatchingTheKey();
    QSet<int> answeredIds;
    for (const ReportAnswer &answer : m_data.answers)
        if (!answer.text.trimmed().isEmpty())
            answeredIds.insert(answer.questionId);
    // all points at every question of the sheet and is used only for the sheet's total. Both lists
    // take addresses of m_data's own elements, because the loop runs by reference over the member.
    QList<const ReportQuestion *> all;
    for (const ReportQuestion &question : m_data.questions) {
        all.append(&question);
        if (answeredIds.contains(question.id))
            m_answered.append(&question);
    }
    // The full mark comes from fullMarkOf, given the answered questions' total and the sheet's
    // total; the ranking page takes its full mark and pass line from these bands.
    m_bands = ScoreBands(ScoreBands::fullMarkOf(ReportData::totalScore(m_answered, m_data.defaultQuestionScore),
                                                ReportData::totalScore(all, m_data.defaultQuestionScore)));
    computeQuestions();
    computeStudents();
    computeWrongQuestions();
    computeRanking();
}

QString ActivityReport::studentLabel(const ReportStudent &student) const
{
    // A device label keeps a trailing blank, for example "5号 ", while a real name has none.
    return m_options.showRealName ? student.name : QString::number(student.podNo) + u"号 "_s;
}

QString ActivityReport::paddedStudentLabel(const ReportStudent &student) const
{
    QString label = m_options.showRealName ? student.name : QString::number(student.podNo) + u"号"_s;
    while (Gbk::byteLength(label) < kPaddedLabelFullWidthBytes)
        label += kFullWidthBlank;
    while (Gbk::byteLength(label) < kPaddedLabelBytes)
        label += u' ';
    return label;
}

QString ActivityReport::bandMarkText(int count, int total)
{
    const QString share = ReportFormat::upToTwoDecimals(total > 0 ? count * 100.0 / total : 0) + u"%"_s;
    return count > 0 ? share + u"("_s + QString::number(count) + u"人)"_s : share;
}

std::optional<double> ActivityReport::studentScore(int studentId) const
{
    bool answered = false;
    double score = 0;
    // A student counts as answering when any of their answers has non-blank text. Only right
    // answers add to the score, so a student who got everything wrong scores 0 rather than
    // nothing.
    for (const ReportAnswer &answer : m_data.answers) {
        if (answer.studentId != studentId)
            continue;
        answered = answered || !answer.text.trimmed().isEmpty();
        if (answer.isRight)
            score += answer.score;
    }
    return answered ? std::optional(score) : std::nullopt;
}

void ActivityReport::computeRanking()
{
    RankingPage &page = m_ranking;
    page.fullMark = m_bands.fullMark();
    page.passLine = m_bands.passLine();
    QList<int> counts(m_bands.count(), 0);
    for (const ReportStudent &student : m_data.students) {
        RankingRow row{studentLabel(student), {}, {}, studentScore(student.id)};
        if (row.value) {
            row.score = scoreText(*row.value);
            page.scoreSum += *row.value;
            ++page.answering;
            // kTolerance lets a score that falls just below the pass line through floating-point
            // sums still count as passing.
            if (*row.value >= page.passLine - ScoreBands::kTolerance)
                ++page.passing;
            // A score outside every band is still counted in answering and in the sum, but not in
            // the distribution, so countedInBands can be lower than answering.
            if (const auto band = m_bands.bandOf(*row.value)) {
                ++counts[*band];
                ++page.countedInBands;
            }
        }
        page.rows.append(row);
    }
    if (m_options.showRank) {
        page.rankCaption = u"名次"_s;
        // Students without a score sort last through the -1; the stable sort keeps roster order
        // among equal values.
        std::stable_sort(page.rows.begin(), page.rows.end(), [](const RankingRow &a, const RankingRow &b) {
            return a.value.value_or(-1) > b.value.value_or(-1);
        });
        for (qsizetype i = 0; i < page.rows.size(); ++i) {
            RankingRow &row = page.rows[i];
            if (i > 0 && row.score == page.rows[i - 1].score)
                row.rank = page.rows[i - 1].rank;
            else
                row.rank = row.value ? scoreText(double(i + 1)) : u"　"_s;
        }
    }
    // When nobody answered, the divisor of 1 keeps the average and the pass rate at 0.
    const int divisor = page.answering > 0 ? page.answering : 1;
    page.summary = u"总分:%1 平均分:%2 回答人数:%3 及格人数:%4 及格率:%5%"_s.arg(
        fixed2(page.fullMark), fixed2(page.scoreSum / divisor), QString::number(page.answering),
        QString::number(page.passing), fixed2(page.passing * 100.0 / divisor));
    for (int band = 0; band < m_bands.count(); ++band) {
        page.bands.append({m_bands.label(band), counts[band]});
        // Because of >=, the later band wins a tie: counts 2, 5, 5 highlight band 2.
        if (counts[band] >= counts[page.highlightedBand])
            page.highlightedBand = band;
    }
}

void ActivityReport::computeQuestions()
{
    int right = 0;
    int wrong = 0;
    for (const ReportQuestion &question : m_data.questions) {
        m_questionRows.append(questionRow(question));
        // The totals add up each question's right and wrong counts. Wrong includes students who
        // answered "-", but absent students are in neither count.
        right += m_questionRows.last().right;
        wrong += m_questionRows.last().wrong;
    }
    QuestionRow total;
    total.qno = kTotal;
    // The count covers every question of the sheet, whether answered or not.
    total.rightAnswer = u"共 %1 题"_s.arg(m_data.questions.size());
    total.summary = u"共答:%1人次  正确:%2人次(%3%)  错误:%4人次(%5%)"_s.arg(
        QString::number(right + wrong), QString::number(right), percentOf(right, right + wrong), QString::number(wrong),
        percentOf(wrong, right + wrong));
    total.right = right;
    total.wrong = wrong;
    m_questionRows.append(total);
}

QuestionRow ActivityReport::questionRow(const ReportQuestion &question) const
{
    QuestionRow row;
    row.qno = QString::number(question.qno);
    row.rightAnswer = question.key;
    row.type = question.type;
    const QString key = question.trimmedKey();

    QStringList keys = candidateKeys(question);
    // Counts are seeded with the candidates so that options nobody chose still show 0. Any other
    // tally (absent, unanswered, picture, text or an unexpected choice) is appended to keys once,
    // the first time it is met.
    QMap<QString, int> counts;
    for (const QString &candidate : keys)
        counts.insert(candidate, 0);
    QMap<QString, QStringList> labels;
    for (const ReportStudent &student : m_data.students) {
        const ReportAnswer *answer = m_data.answer(question.id, student.id);
        const QString text = answer ? answer->text : QString();
        // The text is tested here without trimming, so a whitespace-only text raises answered but
        // is tallied as absent.
        if (!text.isEmpty())
            ++row.answered;
        const QString tally = tallyKey(question, text);
        if (!counts.contains(tally))
            keys.append(tally);
        ++counts[tally];
        labels[tally].append(studentLabel(student));
    }
    sortTallyKeys(keys);

    int answeredCount = 0;
    for (const QString &tally : keys) {
        const int n = counts.value(tally);
        // Real names are joined with a blank; device labels already end with a blank, so they are
        // joined with nothing.
        const QString names = labels.value(tally).join(m_options.showRealName ? u" "_s : QString());
        if (tally == kAbsent) {
            row.absent = n;
            row.summary += tally + u":"_s + QString::number(n) + u"人 "_s;
        } else if (tally == kUnanswered) {
            row.unanswered = n;
            // Students who answered "-" count as wrong on objective and open questions alike.
            row.wrong += n;
            row.summary += tally + u":"_s + QString::number(n) + u"人  "_s + names;
        } else {
            row.summary += choiceText(question, tally) + u"."_s;
            // On open questions every remaining tally only adds to answeredCount, without judging
            // right or wrong. On objective ones only the tally equal to the trimmed key is right:
            // with key "B", students choosing B get "√" and add to right, and everyone else adds
            // to wrong.
            if (!question.isObjective()) {
                answeredCount += n;
            } else if (tally == key) {
                row.summary += u"√"_s;
                row.right += n;
            } else {
                row.summary += u"  "_s;
                row.wrong += n;
            }
            row.summary += u"("_s + QString::number(n) + u"人) "_s + names;
        }
        row.summary += u"\r\n"_s;
    }
    const int divisor = row.right + row.wrong > 0 ? row.right + row.wrong : 1;
    if (!question.isObjective())
        row.summary += u"已答:%1人"_s.arg(answeredCount);
    else
        row.summary += u"已答:%1人  正确:%2人(%3%)  错误:%4人(%5%)"_s.arg(
            QString::number(row.right + row.wrong), QString::number(row.right), percentOf(row.right, divisor),
            QString::number(row.wrong), percentOf(row.wrong, divisor));
    // When no student has any answer text, the summary is emptied but the counts are kept, and
    // wrongPercent stays empty.
    if (row.answered == 0) {
        row.summary.clear();
        return row;
    }
    if (question.isObjective())
        row.wrongPercent = row.wrong * 100 / divisor;
    return row;
}

StudentRow ActivityReport::studentRow(const ReportStudent &student, int &right, double &score, bool &answered) const
{
    int wrong = 0;
    int unanswered = 0;
    QStringList items;
    // Only answered questions are walked. A missing or blank answer counts as unanswered, "-"
    // counts as wrong, and otherwise isRight decides; right answers add their score. right, score
    // and answered are out-parameters that the caller starts at 0, 0 and false.
    for (const ReportQuestion *question : m_answered) {
        const ReportAnswer *answer = m_data.answer(question->id, student.id);
        const QString text = answer ? answer->text.trimmed() : QString();
        QString mark;
        if (text.isEmpty()) {
            mark = u"× -"_s;
            ++unanswered;
        } else {
            answered = true;
            const bool picture = text.contains(kUploadedPicture);
            if (text == u"-"_s) {
                mark = u"× -"_s;
                ++wrong;
            } else if (answer->isRight) {
                mark = u"√ "_s + (picture ? kPicture : choiceText(*question, text));
                ++right;
                score += answer->score;
            } else {
                ++wrong;
                if (picture)
                    mark = kPicture;
                else if (isOpen(question->type))
                    mark = text;
                else
                    mark = u"× "_s + choiceText(*question, text);
            }
        }
        items.append(number2(question->qno) + u". "_s + mark);
    }
    StudentRow row{studentLabel(student), u"   "_s, std::nullopt, {}};
    // A student with no answer text gets only the label and a blank score placeholder, with no
    // summary or percentage.
    if (!answered)
        return row;
    // Skipped questions are folded into wrong here, so 3 right, 1 wrong and 1 skipped give 5
    // answered and 60% right.
    wrong += unanswered;
    QString text;
    for (qsizetype i = 0; i < items.size(); ++i) {
        text += items[i];
        if (i + 1 < items.size())
            text += (i + 1) % kItemsPerLine == 0 ? u"\r\n"_s : u"  "_s;
    }
    const int divisor = right + wrong > 0 ? right + wrong : 1;
    text += u"\r\n已答:%1题  正确:%2题(%3%)  错误:%4题(%5%)"_s.arg(QString::number(right + wrong),
                                                                   QString::number(right), percentOf(right, divisor),
                                                                   QString::number(wrong), percentOf(wrong, divisor));
    row.score = scoreText(score);
    // The percentage is an integer and truncated: 2 right out of 3 gives 66.
    row.scorePercent = right * 100 / divisor;
    row.summary = text;
    return row;
}

void ActivityReport::computeStudents()
{
    const double total = ReportData::totalScore(m_answered, m_data.defaultQuestionScore);
    // The pass line here is kPassShare of the answered questions' total, taken directly rather
    // than from m_bands.
    const double passLine = ScoreBands::kPassShare * total;
    double sum = 0;
    int absent = 0;
    int answering = 0;
    int passing = 0;
    for (const ReportStudent &student : m_data.students) {
        int right = 0;
        double score = 0;
        bool answered = false;
        m_studentRows.append(studentRow(student, right, score, answered));
        // Absent in the totals means a student without any answer text.
        if (!answered) {
            ++absent;
            continue;
        }
        sum += score;
        ++answering;
        if (score >= passLine - ScoreBands::kTolerance)
            ++passing;
    }
    const int divisor = answering > 0 ? answering : 1;
    StudentRow totals{kTotal, {}, std::nullopt, {}};
    totals.summary = u"总分:%1 平均分:%2 共%3人 %4%5人 回答人数:%6 及格人数:%7 及格率:%8%"_s.arg(
        fixed2(total), fixed2(sum / divisor), QString::number(m_data.students.size()), kAbsent, QString::number(absent),
        QString::number(answering), QString::number(passing), fixed2(passing * 100.0 / divisor));
    m_studentRows.append(totals);
}

void ActivityReport::computeWrongQuestions()
{
    QStringList cells;
    for (const ReportStudent &student : m_data.students) {
        QString numbers;
        bool answered = false;
        for (const ReportQuestion *question : m_answered) {
            const ReportAnswer *answer = m_data.answer(question->id, student.id);
            const bool hasText = answer && !answer->text.trimmed().isEmpty();
            answered = answered || hasText;
            // A question is listed when the student's answer is missing, blank or not right. A
            // student with no answer text at all shows kUnanswered instead, and one with nothing
            // listed shows kFullMarks.
            if (!hasText || !answer->isRight)
                numbers += number2(question->qno) + u"  "_s;
        }
        const QString list = numbers.trimmed();
        cells.append(paddedStudentLabel(student) + u": "_s +
                     (!answered        ? kUnanswered
                      : list.isEmpty() ? kFullMarks
                                       : list));
    }
    // Cells are cut into rows of kWrongCellsPerRow; the last row can be shorter.
    for (qsizetype i = 0; i < cells.size(); i += kWrongCellsPerRow)
        m_wrongRows.append(cells.mid(i, kWrongCellsPerRow));
}

std::optional<QList<GroupRow>> ActivityReport::groupRows(const QString &groupingKey) const
{
    const auto grouping = std::find_if(m_data.groupings.cbegin(), m_data.groupings.cend(),
                                       [&](const ReportGrouping &g) { return g.key == groupingKey; });
    if (grouping == m_data.groupings.cend() || !grouping->hasChildren)
        return std::nullopt;
    QHash<int, const ReportStudent *> roster;
    for (const ReportStudent &student : m_data.students)
        roster.insert(student.id, &student);
    QList<GroupRow> rows;
    for (const ReportGroup &group : grouping->groups) {
        GroupRow row{group.caption, 0, 0, 0, {}};
        QStringList labels;
        // Member ids missing from the roster are skipped and do not count toward the average.
        for (int memberId : group.memberIds) {
            const ReportStudent *student = roster.value(memberId);
            if (!student)
                continue;
            labels.append(studentLabel(*student));
            double total = 0;
            // Each answer on an answered question adds its score without any isRight check.
            for (const ReportQuestion *question : m_answered)
                if (const ReportAnswer *answer = m_data.answer(question->id, memberId))
                    total += answer->score;
            row.sum += total;
            // The first counted member sets the maximum, and each later member can only raise it.
            row.maximum = labels.size() == 1 ? total : std::max(row.maximum, total);
        }
        row.average = labels.isEmpty() ? 0 : row.sum / labels.size();
        row.members = memberText(labels);
        rows.append(row);
    }
    return rows;
}

QList<GroupingMenu> ActivityReport::groupingMenus(const QString &subject) const
{
    // Subject groupings are matched on the type name "科目分组:" plus the subject, while the menu
    // title stays the plain kSubjectGroups.
    const QString subjectType = subject.isEmpty() ? kSubjectGroups : kSubjectGroups + u":"_s + subject;
    QList<GroupingMenu> menus {
        {kFixedGroups, kFixedGroups, {}}, {subjectType, kSubjectGroups, {}}, {kTemporaryGroups, kTemporaryGroups, {}}};
    // Each menu collects the groupings of its own type in data order; groupings of any other type
    // name appear in no menu.
    for (GroupingMenu &menu : menus)
        for (const ReportGrouping &grouping : m_data.groupings)
            if (grouping.typeName == menu.typeName)
                menu.choices.append({grouping.caption, grouping.key});
    return menus;
}
