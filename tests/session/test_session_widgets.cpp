/*
 * Drives the session's projector widgets through their public setters and checks what they paint
 * and report. It covers the student grid's tones, pages and clicks, the grid's partial repaints
 * against a full redraw, fitted name text, the answer chart's bars and labels, the detail panel's
 * text, and the roll-call view's online count and stop signal. The helpers in the anonymous
 * namespace sample a widget's grabbed pixels, compare a shown window's screen capture with a fresh
 * render, and send synthetic presses. Each test builds its own DemoClassroom and widgets, so no
 * state passes between tests.
 */
#include "session/answer_detail.h"
#include "session/roll_call.h"
#include "session/ui/answer_chart_widget.h"
#include "session/ui/answer_detail_panel.h"
#include "session/ui/fitted_text.h"
#include "session/ui/projector_style.h"
#include "session/ui/roll_call_view.h"
#include "session/ui/student_grid_widget.h"
#include "demo_classroom.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Renders the widget afresh and collects the colour of every third pixel in both directions. A
// fill is found only if it covers at least one sampled point, so details thinner than three pixels
// can be missed.
QSet<QRgb> colours(QWidget &widget)
{
    const QImage image = widget.grab().toImage();
    QSet<QRgb> found;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            found.insert(image.pixel(x, y));
    return found;
}

// What the widget's window has painted so far, against the widget drawn whole anew.
QImage paintedSoFar(const QWidget &window)
{
    // Captures what the native window currently holds on screen, which only reflects painting once
    // the window is shown and its events processed. Converting to RGB32 lets QImage equality
    // compare it with drawnAnew whatever format the screen grab came in.
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage drawnAnew(QWidget &widget)
{
    // grab() renders the whole widget into a new pixmap, ignoring what the window already shows,
    // and the format matches paintedSoFar for pixel-by-pixel comparison.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void click(QWidget &widget, QPointF at)
{
    // Only a press is sent, with no release, straight to the widget; the grid tests therefore rely
    // on the grid acting on the press. The global position is mapped from the local one.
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
    // Before results are shown, the four attendance tones must all appear and the Right tone must
    // not.
    QSet<QRgb> painted = colours(grid);
    for (Tone tone : {Tone::Absent, Tone::Present, Tone::Answered, Tone::Late})
        EXPECT_TRUE(painted.contains(ProjectorStyle::fill(tone).rgb())) << int(tone);
    EXPECT_FALSE(painted.contains(ProjectorStyle::fill(Tone::Right).rgb()));

    // The local context is changed and then handed over again with setContext, after which the
    // result tones Right and Wrong must be painted.
    context.showResults = true;
    grid.setContext(context);
    painted = colours(grid);
    EXPECT_TRUE(painted.contains(ProjectorStyle::fill(Tone::Right).rgb()));
    EXPECT_TRUE(painted.contains(ProjectorStyle::fill(Tone::Wrong).rgb()));

    TQ8CStudentInfo *clicked = nullptr;
    QObject::connect(&grid, &StudentGridWidget::studentClicked, [&](TQ8CStudentInfo *student) { clicked = student; });
    // Style 3 holds all 40 students on page zero, and the test expects the cell at index 39 to
    // name seat 40.
    click(grid, grid.cellRect(39).center());
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(clicked->SeatNo, 40);
    clicked = nullptr;
    // Ten pixels left of the first cell lies outside every cell, so no student may be signalled.
    click(grid, QPointF(grid.cellRect(0).left() - 10, grid.cellRect(0).center().y())); // the label column
    EXPECT_EQ(clicked, nullptr);

    // With 16 cells a page, 40 students fill pages of 16, 16 and 8, so three pages; after one page
    // turn, cell 0 holds the seventeenth seat.
    grid.setAnswerAreaStyle(6); // 2 rows of 8: three pages
    EXPECT_EQ(grid.pageCount(), 3);
    grid.showNextPage();
    click(grid, grid.cellRect(0).center());
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(clicked->SeatNo, 17);
    grid.showNextPage();
    grid.showNextPage();
    // Two more turns from the second page pass the last one and wrap back to the first.
    EXPECT_EQ(grid.page(), 0);
}

// Students change in place between two showings of the same roster: only their cells are
// painted again, and the window then shows what drawing the whole grid anew shows, the
// frame of a late answer across its cell's edge included.
TEST(SessionWidgets, GridRepaintsTheCellsOfStudentsChangedInPlace)
{
    DemoClassroom classroom;
    StudentGridWidget grid;
    grid.resize(1024, 600);
    grid.setAnswerAreaStyle(3);
    grid.setStudents(&classroom.students());
    StudentCell::Context context;
    context.question = &classroom.question();
    context.showResults = true; // a late answer is framed across its cell's edge
    grid.setContext(context);
    grid.show();
    // The window must have painted once before the baseline assertion can hold.
    QCoreApplication::processEvents();
    ASSERT_EQ(paintedSoFar(grid), drawnAnew(grid));

    TQ8CStudentInfoList &students = classroom.students();
    // The first late seat loses its late status, the first absent seat gains a late answer, and
    // seat 1 only changes its answer text.
    const int late = DemoClassroom::lateSeats().first();
    const int absent = DemoClassroom::absentSeats().first();
    for (TQ8CStudentInfo &student : students) {
        if (student.SeatNo == late) {
            student.Status = 2; // the frame goes
        } else if (student.SeatNo == absent) {
            student.Responded = true;
            student.Answer = u"B"_s;
            student.Status = 3; // a frame comes
        } else if (student.SeatNo == 1) {
            student.Answer = u"D"_s;
        }
    }
    // Captured before the roster is handed over again, so it still holds the old cells.
    const QImage before = paintedSoFar(grid);
    // The same roster pointer is passed again, so the grid has to notice the in-place changes
    // itself.
    grid.setStudents(&students);
    QCoreApplication::processEvents();
    const QImage after = paintedSoFar(grid);
    // A difference from before proves something was repainted; equality with a fresh render proves
    // no stale pixels remain, including the removed frame that reached past its cell's edge.
    EXPECT_NE(after, before);
    EXPECT_EQ(after, drawnAnew(grid));

    context.showResults = false; // every cell changes
    grid.setContext(context);
    QCoreApplication::processEvents();
    EXPECT_EQ(paintedSoFar(grid), drawnAnew(grid));
}

// A name keeps the largest size that fits its cell, shrinks for a narrower one and is elided
// where even the smallest size does not fit; the same text fits each width anew.
TEST(SessionWidgets, FittedTextShrinksThenElidesToTheWidth)
{
    const QString name = u"欧阳静怡"_s;
    const int largest = 40;
    // Each test width is derived from the name's width at the largest size.
    const double natural = QFontMetricsF(ProjectorStyle::font(largest)).horizontalAdvance(name);
    struct Case
    {
        double width;
        bool atLargest;
        bool atSmallest;
        bool elided;
    };
    FittedText fitted;
    // natural + 1 fits at the largest size; 0.7 of it forces a smaller size that is neither the
    // minimum nor elided; 0.1 of it bottoms out at kMinTextPixels and elides. The last case,
    // exactly natural, must return to the largest size, so the reused FittedText must not carry an
    // earlier narrower fit over.
    for (const Case &c : {Case {natural + 1, true, false, false}, Case {natural * 0.7, false, false, false},
                          Case {natural * 0.1, false, true, true}, Case {natural, true, false, false}}) {
        SCOPED_TRACE(c.width);
        // The Fit is taken by reference and read only within this iteration, before the next call
        // to fit.
        const FittedText::Fit &fit = fitted.fit(name, c.width, largest, false);
        EXPECT_EQ(fit.font.pixelSize() == largest, c.atLargest);
        EXPECT_EQ(fit.font.pixelSize() == ProjectorStyle::kMinTextPixels, c.atSmallest);
        EXPECT_EQ(fit.text != name, c.elided) << fit.text.toStdString();
        // Whatever size and elision are chosen, the result must never exceed the width.
        EXPECT_LE(QFontMetricsF(fit.font).horizontalAdvance(fit.text), c.width);
    }
}

TEST(SessionWidgets, ChartHasABarPerEntryNamedWithItsCount)
{
    DemoClassroom classroom;
    // The chart's entries are the question's options merged with the roster's answer distribution;
    // for the demo classroom the first bar is option A with 6 students and the last is the absent
    // entry with 5.
    const AnswerStatistics::Entries entries =
        AnswerStatistics::mergeOptions(AnswerStatistics::optionsOf(classroom.question(), true),
                                       classroom.students().AnswerDistribution(classroom.question().QuestionType));
    AnswerChartWidget chart;
    chart.resize(1024, 600);
    chart.setEntries(entries, classroom.question().Answer);
    // One label per entry, each an option followed on a new line by its count in parentheses.
    ASSERT_EQ(chart.barLabels().size(), entries.size());
    EXPECT_EQ(chart.barLabels().first(), u"A\n(6人)"_s);
    EXPECT_EQ(chart.barLabels().last(), u"缺席\n(5人)"_s);
    EXPECT_FALSE(chart.grab().toImage().isNull());
}

// The chart updated through a question's changing counts and options looks as one drawn
// with the last of them alone.
TEST(SessionWidgets, ChartFollowsChangingCountsAndOptionsAsIfDrawnAnew)
{
    using Entries = AnswerStatistics::Entries;
    // The steps vary the counts, drop the absent entry, and add an option AC that nobody chose.
    const Entries absentClass {{u"A"_s, 0}, {u"B"_s, 0}, {u"C"_s, 0}, {u"缺席"_s, 40}};
    const Entries someAnswered {{u"A"_s, 3}, {u"B"_s, 0}, {u"C"_s, 12}, {u"缺席"_s, 25}};
    const Entries allAnswered {{u"A"_s, 5}, {u"B"_s, 2}, {u"C"_s, 33}};
    const Entries withKey {{u"A"_s, 5}, {u"B"_s, 2}, {u"C"_s, 33}, {u"AC"_s, 0}};
    struct Step
    {
        const Entries &entries;
        QString key;
    };
    const std::vector<Step> steps {{absentClass, {}}, {someAnswered, {}}, {allAnswered, {}},
                                   {withKey, u"C"_s}, {withKey, u"AC"_s}, {allAnswered, {}}};
    // The test expects this colour only when the key is C; with key AC, whose entry counts zero,
    // it must not appear.
    const QRgb keyBar = qRgb(0x2E, 0x7D, 0x32);
    AnswerChartWidget updated;
    updated.resize(800, 500);
    // One widget is updated through every step and compared with a fresh widget of the same size
    // given only the current step, so anything left from an earlier step shows up as a label or
    // pixel difference.
    for (size_t last = 0; last < steps.size(); ++last) {
        SCOPED_TRACE(last);
        updated.setEntries(steps[last].entries, steps[last].key);
        AnswerChartWidget anew;
        anew.resize(updated.size());
        anew.setEntries(steps[last].entries, steps[last].key);
        EXPECT_EQ(updated.barLabels(), anew.barLabels());
        EXPECT_EQ(drawnAnew(updated), drawnAnew(anew));
        EXPECT_EQ(colours(updated).contains(keyBar), steps[last].key == u"C"_s) << "the key's bar stands out";
    }
    // After the last step, the third bar again reads C with 33 students.
    EXPECT_EQ(updated.barLabels().at(2), u"C\n(33人)"_s);
}

TEST(SessionWidgets, DetailPanelShowsTheDetailText)
{
    DemoClassroom classroom;
    AnswerDetailPanel panel;
    panel.resize(800, 600);
    // The panel must show the detail text without carriage returns, starting with option A and its
    // count of 6.
    panel.setDetail(AnswerDetail(true).BuildDetail(classroom.students(), classroom.question(), true));
    EXPECT_TRUE(panel.shownText().startsWith(u"A. (6人) "_s)) << panel.shownText().toStdString();
    EXPECT_FALSE(panel.shownText().contains(u'\r'));
    EXPECT_FALSE(panel.grab().toImage().isNull());
}

TEST(SessionWidgets, RollCallViewCountsTheOnlineAndAsksToStop)
{
    DemoClassroom classroom;
    RollCall rollCall;
    // The roll call starts on the roster; the demo classroom then has 37 of its 40 students
    // online.
    rollCall.enter(classroom.students());
    RollCallView view;
    view.resize(1024, 768);
    view.setStudents(&classroom.students(), false, 0);
    EXPECT_EQ(view.statusText(), u"连线人数: 37/40人"_s);
    rollCall.recordLogon(*classroom.students().FindByPodNo(7));
    // The view shows the new logon only after refresh, when the count rises to 38.
    view.refresh();
    EXPECT_EQ(view.statusText(), u"连线人数: 38/40人"_s);

    bool stopped = false;
    QObject::connect(&view, &RollCallView::stopRequested, [&] { stopped = true; });
    // The stop button is found by its caption among the view's push buttons; clicking it must emit
    // stopRequested.
    for (QPushButton *button : view.findChildren<QPushButton *>())
        if (button->text() == u"停止点名"_s)
            button->click();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(view.grab().toImage().isNull());
}
