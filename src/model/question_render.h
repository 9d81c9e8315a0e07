#pragma once

#include <QString>

class TQ8ExamQuestion;

// The plain-text and HTML forms of a question shown in lists, on terminals and in the
// sheet designer. Texts use "\r\n" line ends; widths count GBK bytes.
namespace QuestionRender {

inline constexpr int kNumberWidthBytes = 3;
inline constexpr int kFactWidthBytes = 11;

QString text(const TQ8ExamQuestion &question, bool numbered, bool withAnswer, bool compact);
// Empty when the question has neither stem nor options.
QString html(const TQ8ExamQuestion &question);
// Markup characters escaped ("&" first), spaces kept, every line end ("\r\n", "\r" or
// "\n") a line break.
QString plainTextToHtml(const QString &text);
// A score as stored: the shortest decimal form that reads back the same value, never an
// exponent.
QString scoreText(double score);

} // namespace QuestionRender
