// The keys and the tray menu that drive a running class session: which keys are in force
// when, and that a press reaches the session's actions with its log line.
#include "app/session_hot_keys.h"
#include "app/ui/session_shortcuts.h"
#include "app/ui/session_tray.h"
#include "support/test_log.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Records what the keys asked of the session, in order.
class RecordingActions final : public SessionKeyActions
{
public:
    void restore() override { calls.append(u"restore"_s); }
    void continueActivity() override { calls.append(u"continue"_s); }
    void settings() override { calls.append(u"settings"_s); }
    void comment() override { calls.append(u"comment"_s); }
    void end() override { calls.append(u"end"_s); }

    // Each key press appends one word, so a test sees both which actions ran and how many times.
    QStringList calls;
};

// These are the six keys in force whenever a session runs, in table order; F5 is appended only
// when the comment key is switched on.
const QList<QKeyCombination> kSessionKeys = {Qt::Key_F2, Qt::CTRL | Qt::Key_Up,  Qt::Key_F3, Qt::CTRL | Qt::Key_Right,
                                             Qt::Key_F4, Qt::CTRL | Qt::Key_Down};

// Reduces a hot-key table to its keys in order, so whole tables can be compared as lists.
QList<QKeyCombination> keysOf(const QList<SessionHotKey> &hotKeys)
{
    QList<QKeyCombination> keys;
    for (const SessionHotKey &hotKey : hotKeys)
        keys.append(hotKey.key);
    return keys;
}

} // namespace

TEST(SessionHotKeysTest, EachKeyHasItsMenuItemAndLogLine)
{
    struct Row
    {
        QKeyCombination key;
        SessionKeyAction action;
        QString menuItem;
        QString logLine;
    };
    // With a session and the comment key both on there are seven rows: each action's function key
    // followed by its Ctrl+arrow twin, then F5 alone for the comment.
    const QList<Row> expected = {
        {Qt::Key_F2, SessionKeyAction::Restore, u"还原"_s, u"F2切换"_s},
        {Qt::CTRL | Qt::Key_Up, SessionKeyAction::Restore, u"还原"_s, u"Ctrl+Up切换"_s},
        {Qt::Key_F3, SessionKeyAction::Continue, u"继续互动"_s, u"F3继续"_s},
        {Qt::CTRL | Qt::Key_Right, SessionKeyAction::Continue, u"继续互动"_s, u"Ctrl+Right继续"_s},
        {Qt::Key_F4, SessionKeyAction::Settings, u"互动设置"_s, u"F4设置"_s},
        {Qt::CTRL | Qt::Key_Down, SessionKeyAction::Settings, u"互动设置"_s, u"Ctrl+Down设置"_s},
        {Qt::Key_F5, SessionKeyAction::Comment, u"批注"_s, u"F5批注"_s},
    };
    const QList<SessionHotKey> table = activeSessionHotKeys(true, true);
    ASSERT_EQ(table.size(), expected.size());
    for (qsizetype i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(expected[i].logLine.toStdString());
        EXPECT_EQ(table[i].key, expected[i].key);
        EXPECT_EQ(table[i].action, expected[i].action);
        EXPECT_EQ(table[i].menuItem, expected[i].menuItem);
        EXPECT_EQ(table[i].logLine, expected[i].logLine);
    }
}

TEST(SessionHotKeysTest, KeysAreInForceOnlyWhileASessionRunsAndF5OnlyWhenSwitchedOn)
{
    // Without a session no key is in force, whatever the comment switch says.
    EXPECT_TRUE(activeSessionHotKeys(false, false).isEmpty());
    EXPECT_TRUE(activeSessionHotKeys(false, true).isEmpty());
    EXPECT_EQ(keysOf(activeSessionHotKeys(true, false)), kSessionKeys);
    EXPECT_EQ(keysOf(activeSessionHotKeys(true, true)), kSessionKeys + QList<QKeyCombination> {Qt::Key_F5});
}

class SessionShortcutsTest : public ::testing::Test
{
protected:
    SessionShortcutsTest()
    {
        // Client log lines are collected through the sink, so each key press can be matched to the
        // line it writes.
        m_log.log().setClientLogSink([this](OleDate, const QString &text) { m_logLines.append(text); });
        m_window.resize(400, 300);
        m_window.show();
        m_window.activateWindow();
        // The keys are pressed into this window, so it must be active first; the check fails the
        // test rather than going on if activation never comes.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    TestLog m_log;
    QStringList m_logLines;
    RecordingActions m_actions;
    QWidget m_window;
    // Declared last, so it is built after the actions it reports to and the window the keys are
    // pressed in.
    SessionShortcuts m_shortcuts {m_actions};
};

TEST_F(SessionShortcutsTest, KeysAreRegisteredFromSessionStartToSessionEnd)
{
    EXPECT_TRUE(m_shortcuts.registeredKeys().isEmpty());
    // Switching F5 on before any session registers nothing.
    m_shortcuts.setCommentKeyOn(true);
    EXPECT_TRUE(m_shortcuts.registeredKeys().isEmpty()) << "no keys without a session";

    m_shortcuts.sessionStarted();
    EXPECT_EQ(m_shortcuts.registeredKeys(), kSessionKeys + QList<QKeyCombination> {Qt::Key_F5});
    m_shortcuts.setCommentKeyOn(false);
    EXPECT_EQ(m_shortcuts.registeredKeys(), kSessionKeys);
    m_shortcuts.setCommentKeyOn(true);
    // F5 was on when this session ended, yet the next session starts without it, so the switch
    // does not carry across sessions.
    m_shortcuts.sessionEnded();
    EXPECT_TRUE(m_shortcuts.registeredKeys().isEmpty());

    m_shortcuts.sessionStarted();
    EXPECT_EQ(m_shortcuts.registeredKeys(), kSessionKeys) << "F5 waits for the next session to switch it on";
}

TEST_F(SessionShortcutsTest, APressedKeyRunsItsActionAndWritesItsLogLine)
{
    // The session window has keys of its own; the session's keys come first while it runs.
    QStringList windowKeys;
    // The window's own F2 action competes with the session's F2: while a session runs the
    // session's key must win, and after it ends the window's action works again.
    auto *minimize = new QAction(&m_window);
    minimize->setShortcut(Qt::Key_F2);
    QObject::connect(minimize, &QAction::triggered, [&] { windowKeys.append(u"F2"_s); });
    m_window.addAction(minimize);

    m_shortcuts.sessionStarted();
    m_shortcuts.setCommentKeyOn(true);
    struct Row
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString action;
        QString logLine;
    };
    const QList<Row> rows = {
        {Qt::Key_F2, Qt::NoModifier, u"restore"_s, u"F2切换"_s},
        {Qt::Key_Up, Qt::ControlModifier, u"restore"_s, u"Ctrl+Up切换"_s},
        {Qt::Key_F3, Qt::NoModifier, u"continue"_s, u"F3继续"_s},
        {Qt::Key_Right, Qt::ControlModifier, u"continue"_s, u"Ctrl+Right继续"_s},
        {Qt::Key_F4, Qt::NoModifier, u"settings"_s, u"F4设置"_s},
        {Qt::Key_Down, Qt::ControlModifier, u"settings"_s, u"Ctrl+Down设置"_s},
        {Qt::Key_F5, Qt::NoModifier, u"comment"_s, u"F5批注"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.logLine.toStdString());
        m_actions.calls.clear();
        m_logLines.clear();
        // The records are cleared before each press, so exactly one action and one log line must
        // follow it.
        QTest::keyClick(&m_window, row.key, row.modifiers);
        EXPECT_EQ(m_actions.calls, QStringList {row.action});
        EXPECT_EQ(m_logLines, QStringList {row.logLine});
    }

    EXPECT_TRUE(windowKeys.isEmpty());

    m_shortcuts.sessionEnded();
    m_actions.calls.clear();
    m_logLines.clear();
    // After the session ends none of the three keys reaches the session, and F2 falls through to
    // the window's action.
    QTest::keyClick(&m_window, Qt::Key_F3);
    QTest::keyClick(&m_window, Qt::Key_F5);
    QTest::keyClick(&m_window, Qt::Key_F2);
    EXPECT_TRUE(m_actions.calls.isEmpty()) << "the keys are gone with the session";
    EXPECT_TRUE(m_logLines.isEmpty());
    EXPECT_EQ(windowKeys, QStringList {u"F2"_s}) << "the window has its key back";
}

TEST(SessionTrayTest, TheMenuRunsTheSessionsActionsWhileASessionRuns)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkBlue);
    RecordingActions actions;
    // The tray starts hidden with its menu disabled, until a session starts.
    SessionTray tray(QIcon(pixmap), actions);
    EXPECT_FALSE(tray.icon().isVisible());
    EXPECT_FALSE(tray.menu().isEnabled());

    tray.sessionStarted();
    EXPECT_TRUE(tray.icon().isVisible());
    EXPECT_TRUE(tray.menu().isEnabled());
    QStringList texts;
    // Every non-separator action is triggered in menu order while the texts are collected, and a
    // separator is recorded as "-".
    for (QAction *action : tray.menu().actions()) {
        texts.append(action->isSeparator() ? u"-"_s : action->text());
        if (!action->isSeparator())
            action->trigger();
    }
    // Each item shows its key after a tab; the end item shows Esc, which is not in the hot-key
    // table.
    EXPECT_EQ(texts, (QStringList {u"继续互动\tF3"_s, u"结束互动\tEsc"_s, u"互动设置\tF4"_s, u"-"_s, u"还原\tF2"_s}));
    EXPECT_EQ(actions.calls, (QStringList {u"continue"_s, u"end"_s, u"settings"_s, u"restore"_s}));

    tray.sessionEnded();
    EXPECT_FALSE(tray.icon().isVisible());
    EXPECT_FALSE(tray.menu().isEnabled());
}
