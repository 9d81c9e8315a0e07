#pragma once

#include <QWidget>

class QPlainTextEdit;

// The per-option detail text in large type, scrollable when a big class does not fit.
class AnswerDetailPanel : public QWidget
{
    Q_OBJECT

public:
    explicit AnswerDetailPanel(QWidget *parent = nullptr);

    // A text of the answer detail, lines ending in "\r\n".
    void setDetail(const QString &text);
    QString shownText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPlainTextEdit *m_text;
};
