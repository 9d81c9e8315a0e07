#pragma once

#include "session/session_state.h"

#include <QString>

class TQ8ExamSheet;

// What the session's start page and the welcome screen over it tell the class: the sheet,
// the kind of run, the class, and whether answering is possible.
struct StartPageFacts
{
    const TQ8ExamSheet &sheet;
    RunKind kind = RunKind::Interactive;
    QString activityCaption;
    QString activityTime;          // when the activity took place
    bool activityFinished = false; // ExamStatus 1
    bool readOnly = false;
    QString className;
    int studentCount = 0;
    int collectPaperNo = 0; // above 0: the pods' stored answers of that paper are collected
    bool instantMode = false;
};

struct WelcomeTexts
{
    QString title;
    QString unitLine;
    QString description;
    QString classLine;
    bool canStart = false; // else the start button is greyed
};

namespace StartPageText {

inline const QString kFinishedHint = QStringLiteral("提示: 该答题活动已经完成并结束，不能再作答了。");
inline const QString kReadOnlyHint = QStringLiteral("提示: 当前活动为查看只读模式，不能作答。");

// The start page's text (View 0), lines ending with "\r\n".
QString text(const StartPageFacts &facts);
WelcomeTexts welcome(const StartPageFacts &facts);

} // namespace StartPageText
