// Pictures of the session's views with the demo class in the middle of a question, for
// the documentation and for checking readability at projector resolutions.

#include "session/answer_detail.h"
#include "session/answer_statistics.h"
#include "session/ui/answer_chart_widget.h"
#include "session/ui/answer_detail_panel.h"
#include "session/ui/student_grid_widget.h"
#include "demo_classroom.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

// Resizes before grabbing so the picture has the requested size; a failed write is reported on
// stderr and returns false without stopping the run.
bool save(QWidget &widget, QSize size, const QString &path)
{
    widget.resize(size);
    if (widget.grab().save(path))
        return true;
    QTextStream(stderr) << "cannot write " << path << '\n';
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, so the pictures render without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Exactly one argument, the output folder; any other count exits with 2, apart from the 1 of a
    // failed picture.
    if (argc != 2) {
        QTextStream(stderr) << "usage: session_screenshots <folder>\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    DemoClassroom classroom;
    const TQ8ExamQuestion &question = classroom.question();
    bool ok = true;

    StudentGridWidget grid;
    grid.setStudents(&classroom.students());
    StudentCell::Context context;
    context.question = &question;
    context.showRealName = true;
    grid.setContext(context);
    // Each size gives eight pictures: the grid in three styles, each while answering and with
    // results, then the chart and the detail.
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        const QString suffix = u"-%1x%2.png"_s.arg(size.width()).arg(size.height());
        for (int style : {0, 3, 6}) {
            grid.setAnswerAreaStyle(style);
            context.showResults = false;
            grid.setContext(context);
            ok &= save(grid, size, folder.filePath(u"grid-style%1-answering"_s.arg(style) + suffix));
            context.showResults = true;
            grid.setContext(context);
            ok &= save(grid, size, folder.filePath(u"grid-style%1-results"_s.arg(style) + suffix));
        }
        AnswerChartWidget chart;
        // The chart merges the question's options, key included, with the class's answer
        // distribution and marks the key.
        chart.setEntries(AnswerStatistics::mergeOptions(AnswerStatistics::optionsOf(question, true),
                                                        classroom.students().AnswerDistribution(question.QuestionType)),
                         question.Answer);
        ok &= save(chart, size, folder.filePath(u"chart"_s + suffix));
        AnswerDetailPanel detail;
        detail.setDetail(AnswerDetail(true).BuildDetail(classroom.students(), question, true));
        ok &= save(detail, size, folder.filePath(u"detail"_s + suffix));
    }
    // Every save is tried, and any failure turns the exit code to 1.
    return ok ? 0 : 1;
}
