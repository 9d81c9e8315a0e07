#pragma once

#include "reports/report_data.h"
#include "reports/score_bands.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How students are named and whether the ranking shows ranks (the session settings).
struct ReportOptions
{
    bool showRealName = true;
    bool showRank = true;
};

struct RankingRow
{
    QString student;
    QString rank;  // empty when ranks are off, "　" for a student without a score
    QString score; // empty for a student without any answer
    std::optional<double> value;
};

struct BandCount
{
    QString label;
    int count = 0;
};

// Score ranking and distribution.
struct RankingPage
{
    QString summary;
    QString rankCaption; // "名次", or empty when ranks are off
    QList<RankingRow> rows;
    QList<BandCount> bands;
    int highlightedBand = 0; // the band with most students; the higher one among equals
    int countedInBands = 0;
    double fullMark = 0;
    double passLine = 0;
    double scoreSum = 0;
    int answering = 0;
    int passing = 0;
};

struct QuestionRow
{
    QString qno;
    QString rightAnswer;
    std::optional<int> wrongPercent; // objective questions that were answered
    QString summary;                 // empty when nobody answered
    int right = 0;
    int wrong = 0;
    int answered = 0; // students with an answer text ("-" included)
    int absent = 0;
    int unanswered = 0; // students who answered "-"
    quint8 type = 0;
};

struct StudentRow
{
    QString student;
    QString score;
    std::optional<int> scorePercent;
    QString summary;
};

struct GroupRow
{
    QString name;
    double sum = 0;
    double average = 0;
    double maximum = 0;
    QString members;
};

// What the grouping menu offers: per grouping type the captions and keys of the class's groupings.
struct GroupingChoice
{
    QString caption;
    QString key;
};
struct GroupingMenu
{
    QString typeName;
    QString title;
    QList<GroupingChoice> choices;
};

// The report of one activity: every page's texts and numbers, computed once from a copy of
// the records. Pages 2, 4, 5 and 6 cover the answered questions (those with at least one
// answer text), page 3 every question of the sheet.
class ActivityReport
{
public:
    static inline const QString kAbsent = QStringLiteral("缺席");
    static inline const QString kUnanswered = QStringLiteral("未答");
    static inline const QString kPicture = QStringLiteral("[答题图片]");
    static inline const QString kText = QStringLiteral("[答题文字]");
    static inline const QString kUploadedPicture = QStringLiteral("ANSWER_TYPE=UPLOAD_PIC");
    static inline const QString kTotal = QStringLiteral("合计");
    static inline const QString kFullMarks = QStringLiteral("满分");
    static inline const QString kFixedGroups = QStringLiteral("固定分组");
    static inline const QString kSubjectGroups = QStringLiteral("科目分组");
    static inline const QString kTemporaryGroups = QStringLiteral("临时分组");
    static constexpr int kItemsPerLine = 5;
    static constexpr int kWrongCellsPerRow = 3;

    ActivityReport(ReportData data, ReportOptions options);
    // The answered questions point into the report's own copy of the data.
    ActivityReport(const ActivityReport &) = delete;
    ActivityReport &operator=(const ActivityReport &) = delete;

    const ReportData &data() const { return m_data; }
    const ReportOptions &options() const { return m_options; }
    const QList<const ReportQuestion *> &answeredQuestions() const { return m_answered; }
    const ScoreBands &bands() const { return m_bands; }

    const RankingPage &ranking() const { return m_ranking; }
    // In sheet order; the totals row last.
    const QList<QuestionRow> &questionRows() const { return m_questionRows; }
    // In roster order; the totals row last.
    const QList<StudentRow> &studentRows() const { return m_studentRows; }
    // Three cells a row.
    const QList<QStringList> &wrongQuestionRows() const { return m_wrongRows; }
    // Nothing when the class is unknown or has no grouping of that key with child groups.
    std::optional<QList<GroupRow>> groupRows(const QString &groupingKey) const;
    QList<GroupingMenu> groupingMenus(const QString &subject) const;

    // The student's sum over right answers; nothing for a student without any answer text.
    std::optional<double> studentScore(int studentId) const;

    // "号 " after the device number, or the name.
    QString studentLabel(const ReportStudent &student) const;
    // "号" after the device number, or the name, padded to six GBK bytes.
    QString paddedStudentLabel(const ReportStudent &student) const;
    // The chart's mark: the share of all counted students and the count.
    static QString bandMarkText(int count, int total);

private:
    void computeRanking();
    void computeQuestions();
    QuestionRow questionRow(const ReportQuestion &question) const;
    void computeStudents();
    StudentRow studentRow(const ReportStudent &student, int &right, double &score, bool &answered) const;
    void computeWrongQuestions();

    ReportData m_data;
    ReportOptions m_options;
    QList<const ReportQuestion *> m_answered;
    ScoreBands m_bands{ScoreBands::kFallbackFullMark};
    RankingPage m_ranking;
    QList<QuestionRow> m_questionRows;
    QList<StudentRow> m_studentRows;
    QList<QStringList> m_wrongRows;
};
