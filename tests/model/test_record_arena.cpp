#include "model/record_arena.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Notes its number in a shared list when destroyed.
class Noted
{
public:
    Noted(int number, std::vector<int> &destroyed, bool refuse = false) : m_number(number), m_destroyed(destroyed)
    {
        if (refuse)
            throw number;
    }
    ~Noted() { m_destroyed.push_back(m_number); }
    Noted(const Noted &) = delete;
    Noted &operator=(const Noted &) = delete;

    int number() const { return m_number; }

private:
    int m_number;
    std::vector<int> &m_destroyed;
};

std::vector<int> numbers(int first, int count)
{
    std::vector<int> result;
    for (int i = 0; i < count; ++i)
        result.push_back(first + i);
    return result;
}

} // namespace

// Enough records for several blocks of every size, the largest more than once.
TEST(RecordArena, RecordsStayInPlaceAndAreDestroyedOnceInTheOrderTheyWereMade)
{
    constexpr int kCount = 5000;
    std::vector<int> destroyed;
    {
        RecordArena<Noted> arena;
        std::vector<Noted *> made;
        for (int i = 0; i < kCount; ++i)
            made.push_back(arena.make(i, destroyed));
        for (int i = 0; i < kCount; ++i)
            ASSERT_EQ(made[size_t(i)]->number(), i);
        EXPECT_TRUE(destroyed.empty());

        arena.clear();
        EXPECT_EQ(destroyed, numbers(0, kCount));

        destroyed.clear();
        for (int i = 0; i < 20; ++i)
            arena.make(100 + i, destroyed);
    }
    EXPECT_EQ(destroyed, numbers(100, 20));
}

// A record whose construction fails takes no place and is not destroyed.
TEST(RecordArena, AFailedConstructionLeavesNothingToDestroy)
{
    std::vector<int> destroyed;
    RecordArena<Noted> arena;
    arena.make(1, destroyed);
    EXPECT_THROW(arena.make(2, destroyed, true), int);
    arena.make(3, destroyed);
    arena.clear();
    EXPECT_EQ(destroyed, (std::vector<int> {1, 3}));
}
