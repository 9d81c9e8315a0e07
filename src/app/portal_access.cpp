/*
 * Builds portal addresses and probes the portal's ping page with a blocking request that a local
 * event loop waits on, retrying briefly on transient errors. The portal sign-in navigates the
 * hidden browser only without a session id and with the ping answered; the sign-out only with a
 * session id.
 */
#include "app/portal_access.h"

#include "app/sign_in_context.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace PortalAccess {

namespace {

// Stands for a missing status; it lies in the failing range, so no answer at all counts as
// unreachable.
constexpr int kNoStatus = 404;
constexpr int kFirstFailingStatus = 400;
constexpr int kLastFailingStatus = 450;

bool worthRetrying(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError ||
           error == QNetworkReply::ProtocolFailure || error == QNetworkReply::UnknownServerError;
}

} // namespace

QUrl portalUrl(const QString &address, const QString &path)
{
    QString base = address.trimmed();
    if (!base.contains(u"://"_s))
        base.prepend(u"http://"_s);
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + path);
}

QUrl signOutUrl(const QString &webServer, const QDateTime &now)
{
    return portalUrl(webServer, kSignOutPath + now.toString(u"yyyy-MM-dd hh:mm:ss"_s));
}

bool WebServerReachable(const QString &address, int timeoutMs)
{
    QNetworkAccessManager network;
    QNetworkRequest request(portalUrl(address, kPingPath));
    request.setHeader(QNetworkRequest::UserAgentHeader, u"Mozilla/4.0"_s);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A redirect is not followed, so its own status, e.g. 302, decides and counts as reachable.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        QNetworkReply *reply = network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Excluding user input keeps clicks and keys from being handled during the wait; timers
        // and network events still run.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = reply->error();
        reply->deleteLater();
        // Ends at any answer with a status, at an error not worth retrying, or at the last
        // attempt; e.g. 403 gives false, 500 gives true.
        if (status.isValid() || !worthRetrying(error) || attempt == kAttempts) {
            const int code = status.isValid() ? status.toInt() : kNoStatus;
            return code < kFirstFailingStatus || code > kLastFailingStatus;
        }
        QThread::msleep(kAttemptPauseMs);
    }
    return false;
}

void PortalSignIn(PortalBrowser &browser, const SignInContext &context)
{
    if (!context.sessionId.isEmpty() || !WebServerReachable(context.webServer))
        return;
    // The context is captured by reference, so the check sees a session id set during the wait.
    browser.navigateAndWait(
        portalUrl(context.webServer, kBackgroundSignInPath), [&context] { return !context.sessionId.isEmpty(); },
        kBrowserWaitMs);
}

void PortalSignOut(PortalBrowser &browser, const SignInContext &context, const QDateTime &now)
{
    if (context.sessionId.isEmpty())
        return;
    browser.navigateAndWait(signOutUrl(context.webServer, now), {}, kBrowserWaitMs);
}

} // namespace PortalAccess
