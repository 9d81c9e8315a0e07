// The message boxes as the teacher answers them: the Yes/No/Cancel question has three
// buttons of its own, and closing the box cancels.
#include "app/ui/message_box_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs action on the box once it is shown, then answers with what action did.
void whenBoxShows(const std::function<void(QMessageBox &)> &action)
{
    QTimer::singleShot(0, [action] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        action(*box);
    });
}

QStringList buttonTexts(const QMessageBox &box)
{
    QStringList texts;
    for (const QAbstractButton *button : box.buttons())
        texts.append(button->text());
    texts.sort();
    return texts;
}

} // namespace

TEST(MessageBoxDialogs, TheYesNoCancelQuestionAnswersWithTheButtonClicked)
{
    const QString question = u"检测到有未同步的离线数据，是否要将离线数据同步上传到服务器？"_s;
    const std::pair<QString, Dialogs::Choice> cases[] = {
        {u"是"_s, Dialogs::Choice::Yes},
        {u"否"_s, Dialogs::Choice::No},
        {u"取消"_s, Dialogs::Choice::Cancel},
        {QString(), Dialogs::Choice::Cancel}, // the box closed by the window system
    };
    MessageBoxDialogs dialogs;
    for (const auto &[clicked, expected] : cases) {
        SCOPED_TRACE(clicked.toStdString());
        QStringList shownButtons;
        QString shownText;
        whenBoxShows([&](QMessageBox &box) {
            shownButtons = buttonTexts(box);
            shownText = box.text();
            if (clicked.isEmpty()) {
                box.close();
                return;
            }
            for (QAbstractButton *button : box.buttons())
                if (button->text() == clicked)
                    button->click();
        });
        EXPECT_EQ(dialogs.askYesNoCancel(u"Lectern"_s, question), expected);
        EXPECT_EQ(shownButtons, (QStringList {u"取消"_s, u"否"_s, u"是"_s}));
        EXPECT_EQ(shownText, question);
    }
}
