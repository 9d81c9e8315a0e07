/*
 * Tests PortalNavigation::allowNavigation, which is given three callbacks: whether the teacher is
 * signed in, a question whether to upload answers, and the sign-out itself. Each case checks the
 * returned decision and which of the callbacks ran.
 */
#include "app/portal_navigation.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(PortalNavigationTest, ThePortalsSignInAndSignOutPagesSignTheTeacherOut)
{
    const struct
    {
        QString address;
        bool signedIn;
        bool uploadAnswer;
        bool allowed;
        bool asked;
        bool signedOut;
    } cases[] = {
        {u"http://portal/q8class/login.nx?_relogin=1"_s, true, true, true, false, true},
        {u"http://portal/q8class/login.nx"_s, true, true, true, false, true},
        {u"http://portal/q8class/logout.nx"_s, true, true, true, false, true},
        {u"http://portal/q8class/logout.nx?logoutByUser=1"_s, true, true, true, true, true},
        {u"http://portal/q8class/logout.nx?logoutByUser=1"_s, true, false, false, true, false},
        {u"http://portal/q8class/logout.nx?logoutByUser=1"_s, false, true, true, false, false},
        {u"http://portal/q8class/login.nx"_s, false, true, true, false, false},
        {u"http://portal/q8class/index.jsp"_s, true, true, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString() + (c.signedIn ? " signed in" : " signed out"));
        bool asked = false;
        bool signedOut = false;
        // The callbacks capture the case and the flags by reference, so they report on this
        // iteration only.
        PortalNavigation navigation({[&] { return c.signedIn; },
                                     [&] {
                                         asked = true;
                                         return c.uploadAnswer;
                                     },
                                     [&] { signedOut = true; }});
        EXPECT_EQ(navigation.allowNavigation(QUrl(c.address)), c.allowed);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(signedOut, c.signedOut);
    }
}
