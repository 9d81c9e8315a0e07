// A picture of the selection menu window at 1024×768 for the documentation: the demo
// school's classes for a teacher with twelve of them, and a subject filter.
//   selection_menu_screenshot <file.png>

#include "test_selection_menu_rows.h"

#include "app/selection_menu_layout.h"
#include "app/selection_menu_state.h"
#include "app/ui/big_menu_background.h"
#include "app/ui/big_menu_window.h"
#include "core/local_settings.h"
#include "core/program_info.h"
#include "model/signed_in_teacher.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

// Draws the selection menu offscreen with fixed rows and saves a picture to the one file named on
// the command line. It exits with 2 on wrong usage, 1 when the file cannot be written, and 0
// otherwise.
int main(int argc, char **argv)
{
    // This must be set before QApplication is built, because the platform plugin is chosen then;
    // offscreen lets the window draw without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: selection_menu_screenshot <file.png>\n";
        return 2;
    }
    TableMenuRows rows;
    QStringList classes;
    QStringList ids;
    // Three grades times four classes give twelve names. Each id is the list size after the
    // append, so the ids run from "1" to "12".
    for (int grade = 7; grade <= 9; ++grade) {
        for (int number = 1; number <= 4; ++number) {
            classes.append(u"%1年级(%2)班"_s.arg(QStringList {u"七"_s, u"八"_s, u"九"_s}[grade - 7]).arg(number));
            ids.append(QString::number(classes.size()));
        }
    }
    // The keys are the query names that ItemSqlText names in the definition below, so the combo
    // and the menu read these rows.
    rows.tables[u"menus.teacher_classes"_s] = TableMenuRows::named(classes, ids);
    rows.tables[u"reports.menu_courses"_s] = TableMenuRows::named({u"数学"_s, u"物理"_s});
    QTemporaryDir folder;
    // The settings file lives in a temporary folder, so the picture neither reads nor changes any
    // existing settings.
    LocalSettings settings(folder.filePath(u"Lectern.ini"_s));
    SignedInTeacher teacher;
    teacher.userId = 1001;
    ScriptedDialogs dialogs;
    SelectionMenuState state(rows, teacher, settings);
    TfrmQ8CBigMenu window(state, dialogs);
    window.setGeometry(SelectionMenuLayout::windowGeometry({0, 0, 1024, 768}));
    window.setBackground(BigMenuBackground::builtIn());
    window.SetDefinition(u"[Menu]\nFormTitle="_s + ProgramInfo::kTitle +
                         u" - 随堂测试\nTitle=选择答题班级\nRootName=随堂测试\nName=随堂测试\nPathPrompt=当前位置:\n"
                         "[Combo0]\nName=科目\nPrompt=科目\nItemSqlText=reports.menu_courses\nSqlVarCount=1\n"
                         "VarName0=i_userid\nVarValue0=%USERID%\nDefaultText=数学\n"
                         "[Menu0]\nPrompt=请选择一个班级\nName=班级\nItemSqlText=menus.teacher_classes\nSqlVarCount=1\n"
                         "VarName0=i_userid\nVarValue0=%USERID%\nEmptyItem=没有您的任教班级信息\nShowCombos=1\n"
                         "FocusColor=16777164\nEnded=1\n"_s);
    window.show();
    // sendEvent delivers the Enter event at once, so when grab draws the window the sixth class
    // button already shows the pointer over it.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(window.choiceButtons()[5], &enter);
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        QTextStream(stderr) << "cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
