/*
 * Works out what the main window does when one of its pages fails to open or asks for a size. It
 * picks the error text and main-window command for a failed page, reads a pop-up window size from
 * the page address, and reads a dialog size from a page dialog's feature string. The functions
 * share no state and may be called in any order. A size is returned only when both of its numbers
 * are positive.
 */
#include "app/page_bridge_navigation.h"

#include "app/main_window_event.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace PageNavigation {

namespace {

const QString kReinstallHint = u"\r\n可能缺失了必要的文件，请重新安装程序以解决此问题。"_s;

} // namespace

// The start and login pages are checked first, so their failure shows an error with the reinstall
// hint even during a web session. Any other page gets no error while a web session exists, and
// otherwise gets a question about returning to the login page.
std::optional<PageError> navigationError(const QString &address, bool hasWebSession)
{
    if (address.contains(u"/html/start.html"_s))
        return PageError {u"打开启动页面失败：\r\n"_s + address + kReinstallHint, MainWindowEvent::ShowPageError};
    if (address.contains(u"/html/html1.1/login.html"_s))
        return PageError {u"打开登录页面失败：\r\n"_s + address + kReinstallHint, MainWindowEvent::ShowPageError};
    if (hasWebSession)
        return std::nullopt;
    return PageError {u"打开以下页面失败：\r\n"_s + address +
                          u"\r\n单击“确定”返回登录页面，单击“取消”停留在当前页面。"_s,
                      MainWindowEvent::AskPageError};
}

std::optional<QSize> requestedWindowSize(const QString &address)
{
    // This quick case-insensitive check skips the regular expression for most addresses. The
    // expression that follows is case-sensitive, so "q8cwinsize=800,600" passes this check but
    // still yields nothing.
    if (!address.contains(u"q8cwinsize"_s, Qt::CaseInsensitive))
        return std::nullopt;
    static const QRegularExpression sizeField(u"&Q8CWinSize=(\\d{1,5}),(\\d{1,5})&"_s);
    // The field must be bounded by '&' on both sides. Adding '&' at each end lets a field at the
    // start or end of the address match. For example, "p.html?x=1&Q8CWinSize=800,600" becomes
    // "&p.html?x=1&Q8CWinSize=800,600&" and gives 800×600. A field right after '?' does not match.
    const QRegularExpressionMatch match = sizeField.match(u'&' + address + u'&');
    if (!match.hasMatch())
        return std::nullopt;
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    // With at most five digits each, toInt cannot overflow. This check only rejects zero widths or
    // heights, such as "0,600".
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    return size;
}

std::optional<QSize> dialogSize(const QString &features)
{
    // "name:value" pairs between semicolons; a number may carry "px".
    const auto number = [&features](const QString &name) {
        // The first pair whose name matches, ignoring case, decides the value. A name that is
        // missing, or a pair without a colon or with an empty name, counts as 0.
        for (const QString &pair : features.split(u';')) {
            const qsizetype colon = pair.indexOf(u':');
            if (colon > 0 && pair.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
                QString value = pair.mid(colon + 1).trimmed();
                if (value.endsWith(u"px"_s, Qt::CaseInsensitive))
                    value.chop(2);
                // The limit of five characters is applied after "px" is removed. For
                // "dialogWidth:640px; dialogHeight:480" the result is 640×480, while a longer
                // value such as "123456" counts as 0.
                return value.size() <= 5 ? value.toInt() : 0;
            }
        }
        return 0;
    };
    const QSize size(number(u"dialogWidth"_s), number(u"dialogHeight"_s));
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    return size;
}

} // namespace PageNavigation
