/*
 * Builds the batch input dialog in code and connects its widgets to QuestionBatchInput. input()
 * copies the texts, the trim checkbox, the pattern and m_font into a value, and each operation
 * works on that value. showExamples writes the value's texts back into the editors. The font is
 * loaded in the constructor and saved in the destructor through such a value. On OK, done() parses
 * into a scratch sheet and keeps the dialog open with an error message when LecternError is
 * thrown. Clicks on the font caption and the sample label reach chooseFont through eventFilter.
 */
#include "authoring/ui/ques_batch_input_window.h"

#include "core/dialogs.h"
#include "core/lectern_error.h"
#include "core/local_settings.h"
#include "core/program_info.h"
#include "model/exam_sheet.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QSize kWindowSize(714, 511);

// The stored colour keeps red in the low byte and blue in bits 16 to 23: 0x0000FF gives red and
// 0xFF0000 gives blue.
QColor fromBgr(int color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Returns the same pointer after naming it, so the widgets can be created in the initializer list;
// their object names match the public member names.
template <typename Widget>
Widget *named(Widget *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

TfrmQ8CQuesBatchInput::TfrmQ8CQuesBatchInput(LocalSettings &settings, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent),
      Memo_BatchInputQues(named(new QPlainTextEdit(this), u"Memo_BatchInputQues"_s)),
      Memo_BatchInputAnswer(named(new QPlainTextEdit(this), u"Memo_BatchInputAnswer"_s)),
      ckbAutoTrim(named(new QCheckBox(u"自动删除缩进的空格"_s, this), u"ckbAutoTrim"_s)),
      edtBatchInputRegexpr(named(new QLineEdit(this), u"edtBatchInputRegexpr"_s)),
      pnlFont(named(new QLabel(u"中文Abc123 "_s, this), u"pnlFont"_s)),
      btnOk(named(new QPushButton(u"确定"_s, this), u"btnOk"_s)),
      btnCancel(named(new QPushButton(u"取消"_s, this), u"btnCancel"_s)),
      m_settings(settings),
      m_dialogs(dialogs),
      m_random(quint32(QDateTime::currentMSecsSinceEpoch()))
{
    setWindowTitle(u"远帆教室 - 题目设计 - 批量输入"_s);
    resize(kWindowSize);

    auto *title = named(new QLabel(u"批量输入: 请将多个题目的内容填入，系统会根据题号数字自动识别。"_s, this), u"lbTitle"_s);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto *example = named(new QLabel(u"<a href=\"#\">查看示例</a>"_s, this), u"lblExample"_s);
    connect(example, &QLabel::linkActivated, this, &TfrmQ8CQuesBatchInput::showExamples);

    Memo_BatchInputQues->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo_BatchInputQues->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo_BatchInputAnswer->setMaximumHeight(90);
    ckbAutoTrim->setChecked(true);
    // The pattern field stays hidden until the 高级... button toggles it.
    edtBatchInputRegexpr->setVisible(false);
    edtBatchInputRegexpr->setPlaceholderText(u"题号的正则表达式（第2组括号为题号）"_s);

    auto *helpSample = named(new QPushButton(u"示范例子"_s, this), u"sbtnHelpSample"_s);
    connect(helpSample, &QPushButton::clicked, this, &TfrmQ8CQuesBatchInput::showExamples);
    auto *advanced = named(new QPushButton(u"高级..."_s, this), u"sbtnBatchInputAdv"_s);
    connect(advanced, &QPushButton::clicked, this,
            [this] { edtBatchInputRegexpr->setVisible(!edtBatchInputRegexpr->isVisible()); });
    m_fontCaption = named(new QLabel(u"点击修改导入后的题目默认字体:"_s, this), u"Label2"_s);
    // QLabel has no click signal, so these labels send their events through this window's
    // eventFilter.
    for (QLabel *clickable : {m_fontCaption, pnlFont}) {
        clickable->setCursor(Qt::PointingHandCursor);
        clickable->installEventFilter(this);
    }
    pnlFont->setFrameShape(QFrame::StyledPanel);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    btnOk->setDefault(true);

    auto *header = new QHBoxLayout;
    header->addWidget(title, 1);
    header->addWidget(example);
    auto *options = new QHBoxLayout;
    options->addWidget(helpSample);
    options->addWidget(ckbAutoTrim);
    options->addWidget(advanced);
    options->addWidget(edtBatchInputRegexpr, 1);
    options->addStretch();
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(m_fontCaption);
    fontRow->addWidget(pnlFont);
    fontRow->addStretch();
    fontRow->addWidget(btnOk);
    fontRow->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(named(new QLabel(u"题目内容（只支持纯文本）:"_s, this), u"Label10"_s));
    layout->addWidget(Memo_BatchInputQues, 1);
    layout->addWidget(named(new QLabel(u"标准答案:"_s, this), u"lbBatAnswersTip"_s));
    layout->addWidget(Memo_BatchInputAnswer);
    layout->addLayout(options);
    layout->addLayout(fontRow);

    // LoadFont works on a QuestionBatchInput's font, so a temporary one starting from the default
    // BatchInputFont carries the value.
    QuestionBatchInput loaded;
    loaded.LoadFont(m_settings);
    m_font = loaded.font;
    showFont();
}

TfrmQ8CQuesBatchInput::~TfrmQ8CQuesBatchInput()
{
    // Child widgets are still alive in this destructor body, so input() can read them; only its
    // font is saved.
    input().SaveFont(m_settings);
}

QuestionBatchInput TfrmQ8CQuesBatchInput::input() const
{
    QuestionBatchInput input;
    input.questions = Memo_BatchInputQues->toPlainText();
    input.answers = Memo_BatchInputAnswer->toPlainText();
    input.autoTrim = ckbAutoTrim->isChecked();
    input.questionPattern = edtBatchInputRegexpr->text();
    input.font = m_font;
    return input;
}

void TfrmQ8CQuesBatchInput::ParseInto(TQ8ExamSheet &sheet) const
{
    input().ParseInto(sheet);
}

void TfrmQ8CQuesBatchInput::done(int result)
{
    // Only OK is checked; Cancel and other results close without parsing.
    if (result == QDialog::Accepted) {
        try {
            TQ8ExamSheet scratch;
            // The parsed sheet is thrown away; this only tests whether parsing throws.
            ParseInto(scratch);
        } catch (const LecternError &error) {
            m_dialogs.showMessage(ProgramInfo::kTitle, error.text(), Dialogs::Icon::Error);
            // Returning before QDialog::done keeps the dialog open so the teacher can correct the
            // text.
            return;
        }
    }
    QDialog::done(result);
}

bool TfrmQ8CQuesBatchInput::eventFilter(QObject *watched, QEvent *event)
{
    // The font dialog opens on button release, and returning true keeps the label from handling
    // the click itself.
    if ((watched == pnlFont || watched == m_fontCaption) && event->type() == QEvent::MouseButtonRelease) {
        chooseFont();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmQ8CQuesBatchInput::showExamples()
{
    QuestionBatchInput batch = input();
    // The keyboard is queried at click time because neither the link nor the button hands over the
    // modifiers.
    const bool shiftHeld = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    batch.ShowExamples(m_dialogs, shiftHeld, m_random);
    // The texts are written back whether ShowExamples changed them or not.
    Memo_BatchInputQues->setPlainText(batch.questions);
    Memo_BatchInputAnswer->setPlainText(batch.answers);
}

void TfrmQ8CQuesBatchInput::chooseFont()
{
    bool chosen = false;
    // The dialog starts from the sample label's font; cancelling leaves m_font as it was.
    const QFont font = QFontDialog::getFont(&chosen, pnlFont->font(), this);
    if (!chosen)
        return;
    // Only family, point size and bold are taken; the font dialog has no colour, so m_font.color
    // stays.
    m_font.name = font.family();
    m_font.size = font.pointSize();
    m_font.bold = font.bold();
    showFont();
}

void TfrmQ8CQuesBatchInput::showFont()
{
    QFont font(m_font.name);
    font.setPointSize(m_font.size);
    font.setBold(m_font.bold);
    pnlFont->setFont(font);
    QPalette palette = pnlFont->palette();
    // The sample text is coloured from the stored BGR value.
    palette.setColor(QPalette::WindowText, fromBgr(m_font.color));
    pnlFont->setPalette(palette);
}
