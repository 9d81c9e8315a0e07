#pragma once

#include <QString>

// How other windows open portal pages through the main page: the portal's path prefix for
// server-relative addresses and the script that opens the page as a modal dialog or a
// new window.
namespace PortalPages {

inline const QString kSetResultCommand = QStringLiteral("Q8_WBURL_SETRESULT");
inline const QString kGetResultCommand = QStringLiteral("Q8_WBURL_GETRESULT");

// A server-relative url ("/…") gets the portal's "/q8class" or "/q8cku" prefix when the
// web server address names that folder; any other url stays as it is.
QString portalAddress(const QString &url, const QString &webServer);

// The script the main page runs: with features a modal dialog whose return value goes to
// kSetResultCommand, otherwise window.open. The url and the features are JSON string
// literals in the script, never script text of their own.
QString openScript(const QString &url, const QString &features);

} // namespace PortalPages
