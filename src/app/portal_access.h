#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>

struct SignInContext;

// The hidden browser that signs in and out of the web portal with the teacher's cookies.
// The main window hosts it; without one the portal sign-in and sign-out are left out.
class PortalBrowser
{
public:
    virtual ~PortalBrowser() = default;
    // Navigates and handles events until done holds (without done: until the page has
    // loaded), a portal page reported a failed sign-in, or timeoutMs pass.
    virtual void navigateAndWait(const QUrl &url, const std::function<bool()> &done, int timeoutMs) = 0;
};

// The school's web portal as the sign-in uses it: whether it answers, and the background
// sign-in and sign-out through the hidden browser.
namespace PortalAccess {

inline constexpr int kConnectTimeoutMs = 2000;
inline constexpr int kAttempts = 5;
inline constexpr int kAttemptPauseMs = 2;
inline constexpr int kBrowserWaitMs = 5000;
inline const QString kPingPath = QStringLiteral("/q8c_ping.jsp");
inline const QString kBackgroundSignInPath =
    QStringLiteral("/login.nx?isRelogin=1&doQ8CBGLogin=1&signonForwardUrl=about:blank");
inline const QString kSignOutPath = QStringLiteral("/logout.nx?q8cexiting=1&tk=");

// The address with "http://" when it names no scheme, followed by path.
QUrl portalUrl(const QString &address, const QString &path);
QUrl signOutUrl(const QString &webServer, const QDateTime &now);

// Asks the portal's ping page; a few quick retries while the answer times out or is no
// valid HTTP. Reachable when an answer came whose status is below 400 or above 450.
bool WebServerReachable(const QString &address, int timeoutMs = kConnectTimeoutMs);

// Without a web session id and with the portal reachable: signs in on the portal in the
// background and waits until the page reports the session id (set on the context).
void PortalSignIn(PortalBrowser &browser, const SignInContext &context);
// Signs out of the portal when a web session id exists.
void PortalSignOut(PortalBrowser &browser, const SignInContext &context, const QDateTime &now);

} // namespace PortalAccess
