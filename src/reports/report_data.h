#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class TQ8C_Class;
class TQ8CStudentInfoList;
class TQ8ExamActivity;
class TQ8ExamAnswerList;
class TQ8ExamSheet;

// The records a report reads. The caller owns them; the report only copies from them.
struct ReportRecords
{
    const TQ8CStudentInfoList *students = nullptr;
    const TQ8C_Class *schoolClass = nullptr; // its groups feed the group page; may be absent
    const TQ8ExamActivity *activity = nullptr;
    const TQ8ExamAnswerList *answers = nullptr;
    const TQ8ExamSheet *sheet = nullptr;
};

struct ReportStudent
{
    int id = 0;
    QString name;
    int podNo = 0;
    QString studentNo;
};

// An answerable question: composite parents (reading material) are left out.
struct ReportQuestion
{
    int id = 0;
    int qno = 0;
    quint8 type = 0;
    QString key; // the answer key as stored
    double score = 0;
    bool hasOptionE = false;
    bool hasOptionF = false;

    bool isObjective() const { return type >= 1 && type <= 3; }
    QString trimmedKey() const { return key.trimmed(); }
};

struct ReportAnswer
{
    int questionId = 0;
    int studentId = 0;
    QString text;
    bool isRight = false;
    double score = 0;
};

struct ReportGroup
{
    QString caption;
    QList<int> memberIds; // students of live relations, in relation order
};

// A grouping scheme of the class (a root group) with its live child groups.
struct ReportGrouping
{
    QString key; // type + "::" + caption
    QString typeName;
    QString caption;
    bool hasChildren = false;
    QList<ReportGroup> groups;
};

// A copy of everything a report shows, taken at one moment: the report computes on it and
// never changes the records it came from (the session's live answers among them).
struct ReportData
{
    // Throws for a missing student list, sheet, answer list or activity, in that order.
    static ReportData capture(const ReportRecords &records);

    int activityId = 0;
    QString activityCaption;
    double defaultQuestionScore = 0;
    QList<ReportStudent> students;
    QList<ReportQuestion> questions; // sheet order
    QList<ReportAnswer> answers;
    bool hasClass = false;
    QList<ReportGrouping> groupings;

    // Builds the lookup of answer(); again after answers changed.
    void indexAnswers();
    // The first answer of the student to the question.
    const ReportAnswer *answer(int questionId, int studentId) const;
    // An answer whose trimmed text equals the question's key counts as right, as the
    // teacher would mark it; the score it carries stays as it is.
    void markAnswersMatchingTheKey();
    // The sheet total over these questions: a question without a positive score counts
    // with the sheet's default.
    static double totalScore(const QList<const ReportQuestion *> &questions, double defaultScore);

private:
    QHash<QPair<int, int>, qsizetype> m_answerIndex;
};
