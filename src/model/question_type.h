#pragma once

#include <QString>
#include <QtGlobal>

// Question type codes and the names the question editor lists for them.
namespace QuestionType {

inline constexpr quint8 Single = 1;
inline constexpr quint8 Multiple = 2;
inline constexpr quint8 TrueFalse = 3; // key "A" is true, "B" is false
inline constexpr quint8 Subjective = 4;
inline constexpr quint8 FillIn = 5;
inline constexpr quint8 CompositeSingle = 6;
inline constexpr quint8 CompositeFillIn = 7;
inline constexpr quint8 CompositeSubjective = 8;
inline constexpr quint8 Oral = 9;
inline constexpr quint8 Presentation = 10;
inline constexpr quint8 Video = 11;

inline constexpr int kDefaultOptionCount = 4;
inline constexpr int kTrueFalseOptionCount = 2;

inline const QString kTrueKey = QStringLiteral("A");
inline const QString kFalseKey = QStringLiteral("B");

// Empty for a code outside the table.
QString name(quint8 type);
bool isChoice(quint8 type);
// The number of options a new question of the type offers.
int defaultOptionCount(quint8 type);
// "容易", "中等", "困难"; "未知" for any other level but 0, which has no name.
QString difficultyName(quint8 level);

} // namespace QuestionType
