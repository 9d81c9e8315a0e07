#pragma once

#include "app/page_call.h"

#include <QString>
#include <QUrl>

// Decides where a calling page comes from: a file inside the program's html folder is a
// program page, a page with the configured web server's scheme, host and port is the web
// server, and everything else is a stranger.
class PageOriginRule
{
public:
    // htmlFolder: the local folder of the program's pages; webServer: the portal's address
    // as configured (without a scheme it means http).
    PageOriginRule(const QString &htmlFolder, const QString &webServer);

    PageOrigin originOf(const QUrl &page) const;

private:
    bool insideHtmlFolder(const QUrl &page) const;
    bool onWebServer(const QUrl &page) const;

    QString m_htmlFolder;
    QUrl m_webServer;
};
