/*
 * Keeps a class roster as owned student records and answers lookups, pod numbering, answer
 * statistics and device-test reports over them. Students live in unique_ptr slots, so the pointers
 * that Add and the finders hand out stay valid until the list is cleared, reloaded or destroyed.
 * The pod methods mark each student they change as Modified, which IsModified and ClearModified
 * later read and reset. Loading and saving go through StudentRecordContainer, which picks the ini
 * or database layout. Terminal paging combines the registry in Terminals with the students'
 * TerminalId.
 */
#include "model/student_info_list.h"

#include "model/student_info.h"
#include "model/student_record_container.h"
#include "storage/ora_db_ini_file.h"

#include <QMap>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace StudentRecordContainer;

namespace {

// Any answer whose text contains this mark counts as a photo answer, whatever the question type.
const QString kUploadedPictureMark = u"ANSWER_TYPE=UPLOAD_PIC"_s;
// Question types 1 to 3 are choice types; 0 and anything above 3 are open questions.
constexpr int kLastChoiceType = 3;
constexpr int kTestResultCount = 11; // 0 to 10

// Each name is followed by a space, then the count and CRLF: the title "测试通过：" with names A and B
// gives "测试通过：A B (共2人)\r\n".
QString summaryLine(const QString &title, const QStringList &names)
{
    QString line = title;
    for (const QString &name : names)
        line += name + u' ';
    return line + u"(共"_s + QString::number(names.size()) + u"人)\r\n"_s;
}

} // namespace

TQ8CStudentInfoList::TQ8CStudentInfoList() = default;
TQ8CStudentInfoList::~TQ8CStudentInfoList() = default;

// The student gets this list as Owner, while the list keeps sole ownership of the record.
TQ8CStudentInfo *TQ8CStudentInfoList::Add()
{
    return m_items.emplace_back(std::make_unique<TQ8CStudentInfo>(this)).get();
}

void TQ8CStudentInfoList::Clear()
{
    m_items.clear();
}

// A linear search that returns the first match, so asking for 0 finds the first student still at
// PodNo 0.
TQ8CStudentInfo *TQ8CStudentInfoList::FindByPodNo(int podNo) const
{
    for (const auto &student : m_items)
        if (student->PodNo == podNo)
            return student.get();
    return nullptr;
}

TQ8CStudentInfo *TQ8CStudentInfoList::FindById(int id) const
{
    for (const auto &student : m_items)
        if (student->Id == id)
            return student.get();
    return nullptr;
}

TQ8CStudentInfo *TQ8CStudentInfoList::FindByStudentNo(const QString &studentNo) const
{
    // A hint is used only after checking that the student at that position still has the number,
    // so a stale hint leads to the linear search rather than to a student with another number.
    const int hint = m_studentNoPositions.value(studentNo, -1);
    if (hint >= 0 && hint < Count() && m_items[size_t(hint)]->StudentNo == studentNo)
        return m_items[size_t(hint)].get();
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [&](const auto &student) { return student->StudentNo == studentNo; });
    // A miss leaves the hints as they are, so an unknown number costs a full search every time.
    if (found == m_items.end())
        return nullptr;
    // The roster changed since the hints were taken: take them afresh, the first of equal
    // numbers as the search finds it.
    m_studentNoPositions.clear();
    // Walking backwards lets QHash::insert overwrite later duplicates with earlier positions, so
    // each number ends up mapped to its lowest position.
    for (int position = Count() - 1; position >= 0; --position)
        m_studentNoPositions.insert(m_items[size_t(position)]->StudentNo, position);
    return found->get();
}

TQ8CStudentInfo *TQ8CStudentInfoList::FindByUserName(const QString &userName) const
{
    for (const auto &student : m_items)
        if (student->UserName == userName)
            return student.get();
    return nullptr;
}

// Two passes over the students without a pod. First, each takes its own seat number if nobody
// holds it yet; then the rest get numbers above the highest in use. Example: with pods {3} and
// pod-less students on seats 2, 3 and 0, the seat-2 student gets pod 2. Seat 3 is taken, so that
// student gets 4, and the seat-0 student gets 5; the result is 3.
int TQ8CStudentInfoList::AssignPodNumbers()
{
    QSet<int> used;
    for (const auto &student : m_items)
        if (student->PodNo >= 1)
            used.insert(student->PodNo);
    int changed = 0;
    const auto give = [&](TQ8CStudentInfo &student, int podNo) {
        student.PodNo = podNo;
        student.PodStatus = TQ8CStudentInfo::kNotPaired;
        student.Modified = true;
        // Recording the number at once keeps two pod-less students on the same seat from both
        // receiving it.
        used.insert(podNo);
        ++changed;
    };
    for (const auto &student : m_items)
        if (student->PodNo < 1 && student->SeatNo > 0 && !used.contains(student->SeatNo))
            give(*student, student->SeatNo);
    // Measured after the seat pass, so the new numbers also start above the seat-based ones.
    int highest = 0;
    for (const auto &student : m_items)
        highest = std::max(highest, student->PodNo);
    for (const auto &student : m_items)
        if (student->PodNo < 1)
            give(*student, ++highest);
    return changed;
}

// Students already at 0 or below are skipped and not counted.
int TQ8CStudentInfoList::ClearPodNumbers()
{
    int changed = 0;
    for (const auto &student : m_items) {
        if (student->PodNo <= 0)
            continue;
        student->PodNo = 0;
        student->PodStatus.clear();
        student->Modified = true;
        ++changed;
    }
    return changed;
}

// Copies every seat number as it stands, so two students on one seat get the same pod. A seat
// below 1 leaves the student without a pod and with an empty status.
int TQ8CStudentInfoList::PodNumbersFromSeats()
{
    int changed = 0;
    for (const auto &student : m_items) {
        if (student->PodNo == student->SeatNo)
            continue;
        student->PodNo = student->SeatNo;
        student->PodStatus = student->PodNo < 1 ? QString() : TQ8CStudentInfo::kNotPaired;
        student->Modified = true;
        ++changed;
    }
    return changed;
}

bool TQ8CStudentInfoList::AllHavePods() const
{
    return std::all_of(m_items.begin(), m_items.end(), [](const auto &student) { return student->PodNo >= 1; });
}

// Absent students (Status 0) stay absent, and answered ones (2 or 3) return to present. Responded
// and QuestionPos are left untouched.
void TQ8CStudentInfoList::ResetAnswers()
{
    for (const auto &student : m_items) {
        student->Answer.clear();
        student->AnswerCount = 0;
        student->AnswerTime = {};
        if (student->Status == 2 || student->Status == 3)
            student->Status = 1;
    }
}

QString TQ8CStudentInfoList::AnswerLabel(const QString &answer, std::optional<int> questionType)
{
    // Without a question type no answer is treated as open, so the trimmed text becomes its own
    // label.
    const bool openQuestion = questionType && (*questionType == 0 || *questionType > kLastChoiceType);
    const QString label = answer.trimmed();
    // The checks run in this order, so a blank answer counts as absent and a picture answer keeps
    // the picture label even for an open question.
    if (label.isEmpty())
        return kAbsentLabel;
    if (label == u"-"_s)
        return kUnansweredLabel;
    if (label.contains(kUploadedPictureMark))
        return kPictureLabel;
    return openQuestion ? kTextLabel : label;
}

QList<QPair<QString, int>> TQ8CStudentInfoList::Distribution(const QStringList &answers,
                                                             std::optional<int> questionType)
{
    // QMap keeps the labels sorted, which sets the order of the result; the absent label is
    // skipped in the loop and appended last. Example: answers "A", " ", "B" and "A" give (A,2),
    // (B,1), (缺席,1).
    QMap<QString, int> counts;
    for (const QString &answer : answers)
        ++counts[AnswerLabel(answer, questionType)];
    QList<QPair<QString, int>> distribution;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.key() != kAbsentLabel)
            distribution.append({it.key(), it.value()});
    if (counts.contains(kAbsentLabel))
        distribution.append({kAbsentLabel, counts.value(kAbsentLabel)});
    return distribution;
}

QList<QPair<QString, int>> TQ8CStudentInfoList::AnswerDistribution(std::optional<int> questionType) const
{
    // Every student contributes an answer, so a student with an empty Answer counts as absent.
    QStringList answers;
    answers.reserve(Count());
    for (const auto &student : m_items)
        answers.append(student->Answer);
    return Distribution(answers, questionType);
}

QString TQ8CStudentInfoList::DeviceTestSummary() const
{
    // One bucket per grade 0 to 10; a grade outside that range puts the student under the unknown
    // list.
    QList<QStringList> byResult(kTestResultCount);
    QStringList unknown;
    for (const auto &student : m_items) {
        const int result = student->TestResult;
        (result >= 0 && result < kTestResultCount ? byResult[result] : unknown).append(student->Name);
    }
    QString text;
    // Key-count lines appear only when someone has that grade, but the too-slow and passed lines
    // are always written, with "(共0人)" when empty.
    for (int result = 0; result < TQ8CStudentInfo::kTestTooSlow; ++result)
        if (!byResult.at(result).isEmpty())
            text += summaryLine(QString::number(result) + u"按键："_s, byResult.at(result));
    text += summaryLine(u"延时超时："_s, byResult.at(TQ8CStudentInfo::kTestTooSlow));
    text += summaryLine(u"测试通过："_s, byResult.at(TQ8CStudentInfo::kTestPassed));
    if (!unknown.isEmpty())
        text += summaryLine(u"未知情况："_s, unknown);
    // Trimming drops the final CRLF.
    return text.trimmed();
}

int TQ8CStudentInfoList::RespondedCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [](const auto &student) { return student->Responded; }));
}

bool TQ8CStudentInfoList::IsModified() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const auto &student) { return student->Modified; });
}

void TQ8CStudentInfoList::ClearModified(bool keep)
{
    if (keep)
        return;
    for (const auto &student : m_items)
        student->Modified = false;
}

bool TQ8CStudentInfoList::HasPendingUpload() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const auto &student) { return student->PodChanged; });
}

void TQ8CStudentInfoList::PrepareUpload(bool on)
{
    for (const auto &student : m_items)
        student->PrepareUpload(on);
}

void TQ8CStudentInfoList::LoadFromIni(IniFile &ini, const QString &section)
{
    // Existing students are dropped first, so loading replaces the roster instead of adding to it.
    m_items.clear();
    StudentRecordContainer::loadList(ini, section, [this] { return Add(); });
}

void TQ8CStudentInfoList::SaveToIni(IniFile &ini, const QString &section)
{
    // The roster's own Count() is passed as the item count, so the ini ItemCount matches the
    // number of students written.
    StudentRecordContainer::saveList(ini, section, Count(), [this](int i) { return Items(i); });
}

int TQ8CStudentInfoList::TerminalCount() const
{
    // The two counts come from separate sources, the student fields and the registry, so the
    // larger one is taken.
    const auto bound = std::count_if(m_items.begin(), m_items.end(),
                                     [](const auto &student) { return !student->TerminalId.isEmpty(); });
    return std::max(int(bound), Terminals.Count());
}

int TQ8CStudentInfoList::PageIndexOf(const QString &key) const
{
    // Counting the terminals runs over the whole class: only when the key has no page.
    if (const std::optional<int> index = Terminals.FindPageIndex(key))
        return *index;
    // Integer division gives the page of position TerminalCount()-1, with PageSize at least 1.
    // Example: 25 terminals with page size 10 give 24/10 = page 2, and with none counted, (-1)/10
    // truncates to page 0.
    return (TerminalCount() - 1) / Terminals.PageSize();
}
