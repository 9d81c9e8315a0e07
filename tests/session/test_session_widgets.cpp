#include "session/answer_detail.h"
#include "session/roll_call.h"
#include "session/ui/answer_chart_widget.h"
#include "session/ui/answer_detail_panel.h"
#include "session/ui/projector_style.h"
#include "session/ui/roll_call_view.h"
#include "session/ui/student_grid_widget.h"
#include "demo_classroom.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QSet<QRgb> colours(QWidget &widget)
{
    const QImage image = widget.grab().toImage();
    QSet<QRgb> found;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            found.insert(image.pixel(x, y));
    return found;
}

void click(QWidget &widget, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
}

} // namespace

TEST(SessionWidgets, GridPaintsStatusAndResultsTurnsPagesAndNamesTheClickedStudent)
{
    DemoClassroom classroom;
    StudentGridWidget grid;
    grid.resize(1024, 600);
    grid.setAnswerAreaStyle(3); // 4 rows of 10: one page for 40
    grid.setStudents(&classroom.students());
    StudentCell::Context context;
    context.question = &classroom.question();
    grid.setContext(context);
    using StudentCell::Tone;
    QSet<QRgb> painted = colours(grid);
    for (Tone tone : {Tone::Absent, Tone::Present, Tone::Answered, Tone::Late})
        EXPECT_TRUE(painted.contains(ProjectorStyle::fill(tone).rgb())) << int(tone);
    EXPECT_FALSE(painted.contains(ProjectorStyle::fill(Tone::Right).rgb()));

    context.showResults = true;
    grid.setContext(context);
    painted = colours(grid);
    EXPECT_TRUE(painted.contains(ProjectorStyle::fill(Tone::Right).rgb()));
    EXPECT_TRUE(painted.contains(ProjectorStyle::fill(Tone::Wrong).rgb()));

    TQ8CStudentInfo *clicked = nullptr;
    QObject::connect(&grid, &StudentGridWidget::studentClicked, [&](TQ8CStudentInfo *student) { clicked = student; });
    click(grid, grid.cellRect(39).center());
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(clicked->SeatNo, 40);
    clicked = nullptr;
    click(grid, QPointF(grid.cellRect(0).left() - 10, grid.cellRect(0).center().y())); // the label column
    EXPECT_EQ(clicked, nullptr);

    grid.setAnswerAreaStyle(6); // 2 rows of 8: three pages
    EXPECT_EQ(grid.pageCount(), 3);
    grid.showNextPage();
    click(grid, grid.cellRect(0).center());
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(clicked->SeatNo, 17);
    grid.showNextPage();
    grid.showNextPage();
    EXPECT_EQ(grid.page(), 0);
}

TEST(SessionWidgets, ChartHasABarPerEntryNamedWithItsCount)
{
    DemoClassroom classroom;
    const AnswerStatistics::Entries entries =
        AnswerStatistics::mergeOptions(AnswerStatistics::optionsOf(classroom.question(), true),
                                       classroom.students().AnswerDistribution(classroom.question().QuestionType));
    AnswerChartWidget chart;
    chart.resize(1024, 600);
    chart.setEntries(entries, classroom.question().Answer);
    ASSERT_EQ(chart.barLabels().size(), entries.size());
    EXPECT_EQ(chart.barLabels().first(), u"A\n(6人)"_s);
    EXPECT_EQ(chart.barLabels().last(), u"缺席\n(5人)"_s);
    EXPECT_FALSE(chart.grab().toImage().isNull());
}

TEST(SessionWidgets, DetailPanelShowsTheDetailText)
{
    DemoClassroom classroom;
    AnswerDetailPanel panel;
    panel.resize(800, 600);
    panel.setDetail(AnswerDetail(true).BuildDetail(classroom.students(), classroom.question(), true));
    EXPECT_TRUE(panel.shownText().startsWith(u"A. (6人) "_s)) << panel.shownText().toStdString();
    EXPECT_FALSE(panel.shownText().contains(u'\r'));
    EXPECT_FALSE(panel.grab().toImage().isNull());
}

TEST(SessionWidgets, RollCallViewCountsTheOnlineAndAsksToStop)
{
    DemoClassroom classroom;
    RollCall rollCall;
    rollCall.enter(classroom.students());
    RollCallView view;
    view.resize(1024, 768);
    view.setStudents(&classroom.students(), false, 0);
    EXPECT_EQ(view.statusText(), u"连线人数: 37/40人"_s);
    rollCall.recordLogon(*classroom.students().FindByPodNo(7));
    view.refresh();
    EXPECT_EQ(view.statusText(), u"连线人数: 38/40人"_s);

    bool stopped = false;
    QObject::connect(&view, &RollCallView::stopRequested, [&] { stopped = true; });
    for (QPushButton *button : view.findChildren<QPushButton *>())
        if (button->text() == u"停止点名"_s)
            button->click();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(view.grab().toImage().isNull());
}
