#include "session/ui/answer_detail_panel.h"

#include "session/ui/projector_style.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr QChar kWordJoiner(0x2060);

// Chinese text may break between any two characters; the detail's names are separated by
// blanks, so each word's characters are joined to keep a name on one line.
QString keepWordsWhole(const QString &text)
{
    QString joined;
    joined.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        joined += text.at(i);
        const bool insideWord = i + 1 < text.size() && !text.at(i).isSpace() && !text.at(i + 1).isSpace();
        if (insideWord)
            joined += kWordJoiner;
    }
    return joined;
}

} // namespace

AnswerDetailPanel::AnswerDetailPanel(QWidget *parent) : QWidget(parent), m_text(new QPlainTextEdit(this))
{
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    m_text->setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_text);
    setMinimumSize(320, 200);
}

void AnswerDetailPanel::setDetail(const QString &text)
{
    m_text->setPlainText(keepWordsWhole(ProjectorStyle::displayText(text).trimmed()));
}

QString AnswerDetailPanel::shownText() const
{
    return m_text->toPlainText().remove(kWordJoiner);
}

void AnswerDetailPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // About 1/26 of the height: 30 pixels at 768 lines, 41 at 1080.
    m_text->setFont(ProjectorStyle::font(std::max(height() / 26, ProjectorStyle::kMinTextPixels + 6)));
}
