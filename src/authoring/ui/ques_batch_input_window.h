#pragma once

#include "authoring/question_batch_input.h"

#include <QDialog>
#include <QRandomGenerator>

class Dialogs;
class LocalSettings;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TQ8ExamSheet;

// The batch input window: the teacher types or pastes questions and their answers, which
// become questions of a sheet. Closing with OK is refused while the text has no question
// numbers. The sheet design window opens it as a dialog; the HTML question editor hosts it
// as a page, hides the buttons and reads the controls below directly.
class TfrmQ8CQuesBatchInput final : public QDialog
{
    Q_OBJECT

public:
    // The sample font is read from settings now and written back when the window goes.
    TfrmQ8CQuesBatchInput(LocalSettings &settings, Dialogs &dialogs, QWidget *parent = nullptr);
    ~TfrmQ8CQuesBatchInput() override;

    // The window's texts and settings as the batch input they describe.
    QuestionBatchInput input() const;
    // Throws for text without question numbers; other problems are dropped.
    void ParseInto(TQ8ExamSheet &sheet) const;

    void done(int result) override;

    QPlainTextEdit *const Memo_BatchInputQues;
    QPlainTextEdit *const Memo_BatchInputAnswer;
    QCheckBox *const ckbAutoTrim;
    QLineEdit *const edtBatchInputRegexpr;
    QLabel *const pnlFont;
    QPushButton *const btnOk;
    QPushButton *const btnCancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showExamples();
    void chooseFont();
    void showFont();

    LocalSettings &m_settings;
    Dialogs &m_dialogs;
    BatchInputFont m_font;
    QLabel *m_fontCaption = nullptr;
    QRandomGenerator m_random;
};
