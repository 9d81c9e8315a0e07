#pragma once

#include <QString>

// How other windows open portal pages through the main page: the portal's path prefix for
// server-relative addresses and the script that opens the page.
namespace PortalPages {

inline const QString kSetResultCommand = QStringLiteral("Q8_WBURL_SETRESULT");
inline const QString kGetResultCommand = QStringLiteral("Q8_WBURL_GETRESULT");

// A server-relative url ("/…") gets the portal's "/q8class" or "/q8cku" prefix when the
// web server address names that folder; any other url stays as it is.
QString portalAddress(const QString &url, const QString &webServer);

// The script the main page runs to open url in a new window (a JSON string literal in the
// script, never script text of its own). The browser engine has no modal dialogs of pages:
// the main window shows a page asked for as a dialog in a modal window and hands its return
// value to kSetResultCommand when the page closes it.
QString openScript(const QString &url);

} // namespace PortalPages
