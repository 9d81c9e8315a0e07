#include "dbclient/business_claim.h"
#include "dbclient/session_token.h"
#include "support/scripted_dialogs.h"
#include "support/test_helpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs action on another thread and answers its result.
template <typename Action>
auto onOtherThread(Action action)
{
    decltype(action()) result{};
    std::thread thread([&] { result = action(); });
    thread.join();
    return result;
}

class Window : public QObject
{
    Q_OBJECT
public:
    int raised = 0;

public slots:
    void raise() { ++raised; }
};

} // namespace

TEST(SessionToken, IsReentrantForItsHolderAndTimesOutForOthers)
{
    SessionToken token;
    ASSERT_TRUE(token.acquire(0));
    ASSERT_TRUE(token.acquire(0));
    EXPECT_TRUE(token.heldByCurrentThread());
    EXPECT_FALSE(onOtherThread([&] { return token.acquire(20); }));

    token.release();
    EXPECT_FALSE(onOtherThread([&] { return token.acquire(20); })) << "still held once";

    token.release();
    EXPECT_FALSE(token.heldByCurrentThread());
    EXPECT_TRUE(onOtherThread([&] {
        const bool taken = token.acquire(SessionToken::kWaitForever);
        token.release();
        return taken;
    }));
}

TEST(SessionToken, WaitsForTheHolderToGiveItBack)
{
    SessionToken token;
    ASSERT_TRUE(token.acquire(0));
    std::atomic<bool> taken = false;
    std::thread waiter([&] {
        taken = token.acquire(SessionToken::kWaitForever);
        token.release();
    });
    token.release();
    waiter.join();
    EXPECT_TRUE(taken);
}

TEST(SessionToken, MainThreadVariantRefusesOtherThreads)
{
    SessionToken token;
    EXPECT_EQ(onOtherThread([&] { return errorText([&] { token.acquireOnMainThread(); }); }),
              u"TWaitMutex.MainThreadAcquire called from a thread which is NOT the main thread"_s);
    token.acquireOnMainThread();
    EXPECT_TRUE(token.heldByCurrentThread());
    token.release();
}

TEST(BusinessClaim, AnotherWindowIsTurnedAwayWhileTheHolderExists)
{
    ScriptedDialogs dialogs;
    BusinessClaim claim(dialogs);
    Window grading;
    auto editor = std::make_unique<Window>();

    EXPECT_TRUE(claim.claim(editor.get(), u"题目编辑"_s, true));
    EXPECT_TRUE(claim.claim(editor.get(), u"题目编辑"_s, true)) << "the holder may claim again";

    EXPECT_FALSE(claim.claim(&grading, u"批改"_s, false));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.asked.isEmpty());

    dialogs.confirmAnswer = false;
    EXPECT_FALSE(claim.claim(&grading, u"批改"_s, true));
    EXPECT_EQ(dialogs.shown, QStringList{u"您正在进行另一个业务 题目编辑，\r\n必须先完成或取消这个进行中的业务，才能执行新的业务操作。"_s});
    EXPECT_EQ(dialogs.asked, QStringList{u"是否要转到 题目编辑？"_s});
    EXPECT_EQ(editor->raised, 0);

    dialogs.confirmAnswer = true;
    EXPECT_FALSE(claim.claim(&grading, u"批改"_s, true));
    EXPECT_EQ(editor->raised, 1);

    editor.reset();
    EXPECT_TRUE(claim.claim(&grading, u"批改"_s, true)) << "a closed window holds nothing";
    claim.release(&grading);
    Window other;
    EXPECT_TRUE(claim.claim(&other, u"其他"_s, true));
    EXPECT_EQ(dialogs.shown.size(), 2);
}

#include "test_session_token.moc"
