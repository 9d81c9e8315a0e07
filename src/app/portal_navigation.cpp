/*
 * Blocks only a teacher's portal sign-out that is cancelled at the upload question; any other
 * portal sign-in or sign-out page while signed in first signs the teacher out.
 */
#include "app/portal_navigation.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

bool PortalNavigation::allowNavigation(const QUrl &url)
{
    const QString address = url.toString();
    const bool signOutByTeacher = address.contains(u"/logout.nx?logoutByUser=1"_s);
    const bool portalSignInOrOut = address.contains(u"/login.nx"_s) || address.contains(u"/logout.nx"_s);
    if (!portalSignInOrOut || !m_hooks.signedIn())
        return true;
    if (signOutByTeacher && !m_hooks.askUpload())
        return false;
    m_hooks.signOut();
    return true;
}
