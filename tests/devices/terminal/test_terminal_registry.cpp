/*
 * Checks where TerminalRegistry puts terminals, used through a roster's Terminals or on its own.
 * Pages follow the order in which terminals first arrive, and groups count separately per access
 * point. A connection remembers the group of the terminal it first carried, and a full registry
 * drops terminals to make room. Registering a known terminal again returns its existing place. The
 * roster's PageIndexOf also gives a page for unknown terminals.
 */
#include "model/student_info.h"
#include "model/student_info_list.h"
#include "model/terminal_registry.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Terminal names for the tests, e.g. terminal(7) is "pad-7".
QString terminal(int n)
{
    return u"pad-"_s + QString::number(n);
}

TEST(TerminalRegistry, PagesFollowTheOrderOfArrivalAndGroupsCountPerAccessPoint)
{
    TQ8CStudentInfoList roster;
    TerminalRegistry &registry = roster.Terminals;
    // With the default sizes, ten terminals share a page and sixty share a group on one access
    // point. pad-61 is the 61st on ap-1, so it is in group 1 and, at index 60, on page 60/10 = 6.
    for (int n = 1; n <= 61; ++n)
        registry.RegisterTerminal(terminal(n), u"ap-1"_s, {}, 0);
    // The 62nd terminal overall is on page 61/10 = 6 because pages use the common order, but it is
    // in group 0 because it is alone on ap-2.
    const TQ8CDevice other = registry.RegisterTerminal(u"other"_s, u"ap-2"_s, {}, 0);

    EXPECT_EQ(roster.PageIndexOf(terminal(10)), 0);
    EXPECT_EQ(roster.PageIndexOf(terminal(11)), 1);
    EXPECT_EQ(roster.PageIndexOf(terminal(61)), 6);
    EXPECT_EQ(registry.RegisterTerminal(terminal(1), u"ap-1"_s, {}, 0).GroupIndex, 0);
    EXPECT_EQ(registry.RegisterTerminal(terminal(60), u"ap-1"_s, {}, 0).GroupIndex, 0)
        << "the 60th is still in the first 60";
    EXPECT_EQ(registry.RegisterTerminal(terminal(61), u"ap-1"_s, {}, 0).GroupIndex, 1);
    EXPECT_EQ(other.GroupIndex, 0);
    EXPECT_EQ(other.PageIndex, 6);
    EXPECT_EQ(registry.HighestGroupIndex(), 1);
    // Registering again keeps the terminal's place.
    EXPECT_EQ(registry.Count(), 62);
    EXPECT_EQ(roster.PageIndexOf(terminal(11)), 1);
}

TEST(TerminalRegistry, AnUnknownTerminalGetsThePageOfTheLastOneCounted)
{
    TQ8CStudentInfoList roster;
    // The page size comes first and the group size second, so two terminals share a page here.
    roster.Terminals.SetSizes(2, 60);
    EXPECT_EQ(roster.PageIndexOf(u"new"_s), 0);
    for (int n = 1; n <= 3; ++n)
        roster.Terminals.RegisterTerminal(terminal(n), {}, {}, 0);
    EXPECT_EQ(roster.PageIndexOf(u"new"_s), 1);
    // Students bound to terminals count too when there are more of them.
    for (int n = 1; n <= 5; ++n)
        roster.Add()->TerminalId = terminal(n);
    EXPECT_EQ(roster.TerminalCount(), 5);
    // Five bound students outnumber the three registered terminals, so the last one counted is
    // index 4, page 4/2 = 2, against index 2, page 1, before.
    EXPECT_EQ(roster.PageIndexOf(u"new"_s), 2);
}

TEST(TerminalRegistry, AConnectionKeepsTheGroupOfTheTerminalItFirstCarried)
{
    TQ8CStudentInfoList roster;
    TerminalRegistry &registry = roster.Terminals;
    registry.SetSizes(10, 1);
    const TerminalConnection x(1), y(2), z(3);
    registry.RegisterTerminal(u"a"_s, u"ap"_s, x, 0); // group 0
    registry.RegisterTerminal(u"b"_s, u"ap"_s, y, 0); // group 1
    registry.RegisterTerminal(u"b"_s, u"ap"_s, x, 0);
    registry.RegisterTerminal(u"a"_s, u"ap"_s, z, 0);
    registry.RegisterTerminal(u"c"_s, u"ap"_s, {}, 0); // over UDP

    // GroupIndexOf goes by the terminal now on the connection (b came over x last), while
    // ConnectionGroup goes by the first terminal it carried (a).
    EXPECT_EQ(registry.GroupIndexOf(x), 1);
    EXPECT_EQ(registry.ConnectionGroup(x), 0);
    EXPECT_FALSE(registry.GroupIndexOf(y).has_value());
    EXPECT_EQ(registry.ConnectionGroup(y), 1);
    // Terminals over UDP have no connection to find them by.
    EXPECT_FALSE(registry.ConnectionGroup({}).has_value());

    registry.ForgetConnection(x);
    EXPECT_FALSE(registry.ConnectionGroup(x).has_value());
    EXPECT_EQ(registry.Count(), 3);
}

TEST(TerminalRegistry, AFullListMakesRoomWithSilentTerminalsFirstThenTheQuietest)
{
    TerminalRegistry registry;
    constexpr qint64 kLater = TerminalRegistry::kSilenceMs;
    for (int n = 0; n < TerminalRegistry::kMaxTerminals; ++n)
        registry.RegisterTerminal(terminal(n), {}, {}, n < 10 ? 0 : kLater + n);
    registry.RegisterTerminal(u"new"_s, {}, {}, 2 * kLater);
    EXPECT_EQ(registry.Count(), TerminalRegistry::kMaxTerminals - 9);
    EXPECT_FALSE(registry.FindPageIndex(terminal(9)).has_value());
    EXPECT_TRUE(registry.FindPageIndex(terminal(10)).has_value());

    for (int n = 0; registry.Count() < TerminalRegistry::kMaxTerminals; ++n)
        registry.RegisterTerminal(u"more-"_s + QString::number(n), {}, {}, 2 * kLater);
    // With no silent terminal left, the one heard longest ago goes: pad-10, heard at kLater + 10.
    // The count stays at the limit.
    registry.RegisterTerminal(u"newest"_s, {}, {}, 2 * kLater);
    EXPECT_EQ(registry.Count(), TerminalRegistry::kMaxTerminals);
    EXPECT_FALSE(registry.FindPageIndex(terminal(10)).has_value()) << "the one silent longest";
    EXPECT_TRUE(registry.FindPageIndex(terminal(11)).has_value());
    EXPECT_EQ(registry.FindPageIndex(u"newest"_s), (TerminalRegistry::kMaxTerminals - 1) / 10);
}

} // namespace
