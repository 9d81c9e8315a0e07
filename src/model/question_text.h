#pragma once

#include <QList>
#include <QString>

// Typed or pasted question text: the patterns that find question numbers, answer numbers
// and option markers in it, and the tags of the options text that the parsers read
// (TQ8ExamSheet::ParseQuestionText, TQ8ExamQuestion::ParseText and SetAnswerText).
namespace QuestionText {

// Tags of an options text; each is found by a plain search, so they combine in any order.
inline const QString kSingleSelect = QStringLiteral("[SINGLESELECT]");
inline const QString kMultiSelect = QStringLiteral("[MULTISELECT]");
inline const QString kKeepCandidates = QStringLiteral("[KEEP_CANDIDATES]");

// A question number at the start of a line; group 2 is the number.
QString questionNumberPattern();
// A number anywhere, so that several numbered answers may stand on one line; group 2.
QString answerNumberPattern();
// One delimiter, an option label A–F, Ａ–Ｆ or "答案", one terminator; group 2 is the label.
QString optionMarkerPattern();

// Leading and trailing characters whose codes are 32 or less removed; unlike
// QString::trimmed, a full-width blank stays.
QString trimControls(const QString &text);
// Every line trimmed as above; the line breaks stay.
QString trimLines(const QString &text);

struct NumberedPiece
{
    int number = 0; // the number in front of the piece; 0 before the first one
    QString text;   // trimmed
};

// A text cut at every match of a numbering pattern.
struct NumberedText
{
    QList<NumberedPiece> pieces; // the non-empty pieces between matches
    NumberedPiece rest;          // after the last match, or the whole text without a match
    bool matched = false;        // the pattern matched at least once
    bool numbered = false;       // at least one match carried a number above 0
};

// Throws LecternError when the pattern is not a valid expression, has no group 2 for the
// number, or matches an empty text (a teacher may type the pattern).
NumberedText splitNumbered(const QString &text, const QString &pattern);

} // namespace QuestionText
