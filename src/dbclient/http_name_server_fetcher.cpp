/*
 * Fetches the list with a fresh QNetworkAccessManager on each call and blocks in a local event
 * loop until the reply finishes or the transfer time-out ends it; a failure is logged and thrown,
 * and success returns the body.
 */
#include "dbclient/http_name_server_fetcher.h"

#include "core/diagnostic_log.h"
#include "core/lectern_error.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::Literals::StringLiterals;

QByteArray HttpNameServerFetcher::fetch(const QUrl &url)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Caching and cookies are turned off in Qt's own stores, and the headers ask proxies and the
    // server not to cache either.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setTransferTimeout(kTimeoutMs);

    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // User input is held back while waiting; timers and network events still run.
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    const QByteArray body = reply->readAll();
    const bool failed = reply->error() != QNetworkReply::NoError;
    const QString reason = reply->errorString();
    delete reply;
    if (failed) {
        WriteLog(u"Name server list %1 not read: %2"_s.arg(url.toString(), reason));
        throw LecternError(u"对不起，无法读取服务列表“%1”：%2"_s.arg(url.toString(), reason));
    }
    return body;
}
