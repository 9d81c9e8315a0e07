#pragma once

#include "model/record_iterator.h"
#include "model/terminal_registry.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class IniFile;
class TQ8CStudentInfo;

// The roster of a class; owns its students.
class TQ8CStudentInfoList
{
public:
    static inline const QString kAbsentLabel = QStringLiteral("缺席");
    static inline const QString kUnansweredLabel = QStringLiteral("未答");
    static inline const QString kPictureLabel = QStringLiteral("[答题图片]");
    static inline const QString kTextLabel = QStringLiteral("[答题文字]");

    TQ8CStudentInfoList();
    ~TQ8CStudentInfoList();
    TQ8CStudentInfoList(const TQ8CStudentInfoList &) = delete;
    TQ8CStudentInfoList &operator=(const TQ8CStudentInfoList &) = delete;

    // A new student: fields zero or empty, QuestionPos 1.
    TQ8CStudentInfo *Add();
    void Clear();
    int Count() const { return int(m_items.size()); }
    TQ8CStudentInfo *Items(int index) const { return m_items.at(size_t(index)).get(); }
    auto begin() const { return RecordIterator(m_items.begin()); }
    auto end() const { return RecordIterator(m_items.end()); }

    TQ8CStudentInfo *FindByPodNo(int podNo) const;
    TQ8CStudentInfo *FindById(int id) const;
    // The first student with the number; the terminal service looks up thousands a second.
    TQ8CStudentInfo *FindByStudentNo(const QString &studentNo) const;
    TQ8CStudentInfo *FindByUserName(const QString &userName) const;

    // Each answers the number of students changed.
    int AssignPodNumbers();
    int ClearPodNumbers();
    int PodNumbersFromSeats();
    bool AllHavePods() const;

    void ResetAnswers();
    // The label an answer text counts under: "缺席" when empty (after trimming), "未答" for
    // "-", "[答题图片]" for a photo answer and, given the question's type, "[答题文字]" for
    // any other answer to an open question (type 0 or above 3); else the trimmed text.
    static QString AnswerLabel(const QString &answer, std::optional<int> questionType = std::nullopt);
    // Each distinct label of the answers with its count, sorted by text, "缺席" last.
    static QList<QPair<QString, int>> Distribution(const QStringList &answers,
                                                   std::optional<int> questionType = std::nullopt);
    // The distribution of the students' shown answers.
    QList<QPair<QString, int>> AnswerDistribution(std::optional<int> questionType = std::nullopt) const;
    QString DeviceTestSummary() const;
    int RespondedCount() const;

    bool IsModified() const;
    // When keep is false, clears every student's Modified.
    void ClearModified(bool keep);
    bool HasPendingUpload() const;
    void PrepareUpload(bool on);

    // Ini containers: ItemCount and section + "Item" + i; the database container: the rows
    // of its current section.
    void LoadFromIni(IniFile &ini, const QString &section);
    void SaveToIni(IniFile &ini, const QString &section);

    // The larger of the number of students bound to a terminal and the number of terminals.
    int TerminalCount() const;
    // The terminal's delivery page; a terminal not registered yet gets the page of the
    // last terminal counted.
    int PageIndexOf(const QString &key) const;

    // The network terminals that identified themselves for this roster.
    TerminalRegistry Terminals;

private:
    std::vector<std::unique_ptr<TQ8CStudentInfo>> m_items;
    // Positions of the student numbers as last seen: hints, checked at every use, since
    // numbers and order change behind the list's back. Looked up from one thread only.
    mutable QHash<QString, int> m_studentNoPositions;
};
