/*
 * Checks that BoundedInbox runs calls posted from another thread on its own thread's event loop,
 * in posting order. It runs at most kMaxCallsPerTurn calls per turn, so other queued events run
 * between batches.
 */
#include "core/bounded_inbox.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

TEST(BoundedInbox, RunsCallsFromAnotherThreadInOrderAFewPerTurnOfTheEventLoop)
{
    static constexpr int kCalls = 100;
    BoundedInbox inbox;
    std::vector<int> order;
    std::thread producer([&] {
        for (int i = 0; i < kCalls; ++i)
            inbox.post([&order, i] { order.push_back(i); });
    });
    // Joined before the loop runs, so all 100 calls are already queued when the first turn starts.
    producer.join();
    EXPECT_EQ(inbox.size(), kCalls);
    // Posted after the inbox's first turn: it runs before the rest of the calls.
    int doneWhenTheOtherEventRan = -1;
    QMetaObject::invokeMethod(
        &inbox, [&] { doneWhenTheOtherEventRan = int(order.size()); }, Qt::QueuedConnection);

    ASSERT_TRUE(waitUntil([&] { return order.size() == size_t(kCalls); }));
    std::vector<int> expected(kCalls);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    // The queued lambda ran after exactly one batch. This shows the inbox hands control back to
    // the loop after kMaxCallsPerTurn calls.
    EXPECT_EQ(doneWhenTheOtherEventRan, BoundedInbox::kMaxCallsPerTurn);
    EXPECT_EQ(inbox.size(), 0);

    // An inbox that has emptied must still schedule itself for a new call.
    inbox.post([&order] { order.push_back(kCalls); });
    EXPECT_TRUE(waitUntil([&] { return order.size() == size_t(kCalls) + 1; })) << "a later call is run too";
}
