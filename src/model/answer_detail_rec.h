#pragma once

#include <QString>
#include <QStringList>

// The answers to the question on the class screen, as the class session prepares them for
// the report's first page: once with the key marked, once without.
struct TAnswerDetailRec
{
    static inline const QString kNoQuestion = QStringLiteral("当前屏幕没有题目明细");

    QString title; // empty or kNoQuestion when no question is on the screen
    QStringList optionLines;
    int rightOption = -1; // index into optionLines; -1 for none
    QString noAnswerLine;
    QString absentLine;
    QString answeredText;
    QString rightText;
    QString wrongText;

    bool hasQuestion() const { return !title.isEmpty() && title != kNoQuestion; }
};
