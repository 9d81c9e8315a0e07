#include "app/page_bridge_portal.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace PortalPages {

namespace {

// A JavaScript expression for the text: the first element of a JSON array.
QString scriptText(const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact)) + u"[0]"_s;
}

} // namespace

QString portalAddress(const QString &url, const QString &webServer)
{
    if (!url.startsWith(u'/'))
        return url;
    const QString server = webServer + u'/';
    if (server.contains(u"/q8class/"_s))
        return u"/q8class"_s + url;
    if (server.contains(u"/q8cku/"_s))
        return u"/q8cku"_s + url;
    return url;
}

QString openScript(const QString &url)
{
    return u"window.open(%1);"_s.arg(scriptText(url));
}

} // namespace PortalPages
