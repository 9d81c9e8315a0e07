#pragma once

#include "session/session_state.h"

#include <QString>

#include <optional>

class Dialogs;
class SelectionMenu;
class TQ8C_Class;
class TQ8ExamActivity;
class TQ8ExamQuestionList;
class TQ8ExamSheet;
class TQ8User;

// The selection menus before and during a class session: what to run, with which class and
// sheet, from which question, and which paper's stored answers to collect. Each menu is a
// definition text for the selection menu window (its builder is public for the window's
// tests) and a chooser that shows it and reads the choice; nothing means cancelled.
namespace SessionMenus {

enum class Function {
    Interactive, // "随堂互动"
    Test,        // "随堂测试"
    History,     // "答题历史", online only
};

RunKind runKindOf(Function function);
// The caption suffix of the menus that follow the function menu.
QString suffixOf(RunKind kind);

// Offline the menu offers no history: the history lies on the server.
QString functionMenu(bool online);
std::optional<Function> chooseFunction(SelectionMenu &menu, bool online);

// Online: class, course and sheet from the school's database, and for the history the
// teacher's past activity of the sheet.
QString onlineClassSheetMenu(Function function);
struct OnlineChoice
{
    int classId = -1;
    int sheetId = -1;
    int activityId = -1; // the history's
};
std::optional<OnlineChoice> chooseOnlineClassSheet(SelectionMenu &menu, Function function);

// Offline: the classes of the teacher's course plans, each with the sheets of the offline
// data ("位置%d %s": the sheet's position, from 1, and its title).
QString offlineClassSheetMenu(const TQ8User &user);
struct OfflineChoice
{
    const TQ8C_Class *schoolClass = nullptr; // of a course plan of the user
    TQ8ExamSheet *sheet = nullptr;           // of the user's sheets
    int sheetPosition = 0;                   // from 1
};
std::optional<OfflineChoice> chooseOfflineClassSheet(SelectionMenu &menu, const TQ8User &user);

// The function, then the class and sheet: the whole choice of what to run. Online when
// offlineData is null.
struct StartChoice
{
    Function function = Function::Interactive;
    OnlineChoice online;   // online
    OfflineChoice offline; // offline
};
std::optional<StartChoice> chooseWhatToRun(SelectionMenu &menu, const TQ8User *offlineData);

// Offline: the classes of the course plans whose grade and course the sheet fits (a sheet
// without them fits every class).
QString classForSheetMenu(const TQ8User &user, const TQ8ExamSheet &sheet, RunKind kind);
struct ClassForSheet
{
    const TQ8C_Class *schoolClass = nullptr;
    // The class's last activity of the sheet, when it was not run to the end and the
    // teacher asked to see its results again.
    TQ8ExamActivity *reopened = nullptr;
};
std::optional<ClassForSheet> chooseClassForSheet(SelectionMenu &menu, Dialogs &dialogs, const TQ8User &user,
                                                 const TQ8ExamSheet &sheet, RunKind kind);

// A presentation run: the teacher's classes for the sheet, or for a course and grade when
// no sheet is given.
struct PresentationScope
{
    int sheetId = 0;
    int courseId = 0;
    int gradeId = 0;
};
QString presentationClassMenu(const PresentationScope &scope);
struct ChosenClass
{
    int id = -1;
    QString name; // for the start page
};
std::optional<ChosenClass> choosePresentationClass(SelectionMenu &menu, const PresentationScope &scope);

// "题目%d %s": the number from 1 and the question's text on one line.
QString startQuestionMenu(const TQ8ExamQuestionList &questions);
// The index of the question to start from.
std::optional<int> chooseStartQuestion(SelectionMenu &menu, const TQ8ExamQuestionList &questions);

inline constexpr int kMaxPaperNumber = 6;
QString paperNumberMenu();
std::optional<int> choosePaperNumber(SelectionMenu &menu);

} // namespace SessionMenus
