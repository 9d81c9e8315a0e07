/*
 * Turns a marked prompt from a hosted page into a command for the handler. It parses the three
 * arguments, builds an origin rule from the web server in effect at that moment, and refuses
 * strangers with a log line. The call then goes to the handler, whose exceptions are logged and
 * answered with an empty text.
 */
#include "app/page_bridge_router.h"

#include "app/page_bridge.h"
#include "app/page_bridge_origin.h"
#include "app/page_call.h"
#include "app/sign_in_context.h"
#include "core/diagnostic_log.h"

#include <exception>

using namespace Qt::Literals::StringLiterals;

PageCallRouter::PageCallRouter(const QString &htmlFolder, const SignInContext &signIn)
    : m_htmlFolder(htmlFolder), m_signIn(signIn)
{
}

std::optional<QString> PageCallRouter::answer(const QUrl &pageUrl, const QString &message,
                                              const QString &defaultText) const
{
    // An unmarked prompt gets nothing back, so the page's own prompt is handled as usual.
    if (message != PageBridge::kPromptMarker)
        return std::nullopt;
    const std::optional<PageBridge::CallArguments> arguments = PageBridge::parseCall(message, defaultText);
    // A marked prompt with bad arguments is still a call, and it is answered with an empty text.
    if (!arguments)
        return QString();
    // The rule is rebuilt on every call so that a changed web server in the sign-in context takes
    // effect at once.
    const PageOrigin origin = PageOriginRule(m_htmlFolder, m_signIn.webServer).originOf(pageUrl);
    if (origin == PageOrigin::Stranger) {
        WriteLog(u"拒绝了未知页面的调用："_s + arguments->command + u" - "_s +
                 pageUrl.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo));
        return QString();
    }
    if (!m_handler)
        return QString();
    // Exceptions are stopped here so that none reaches the browser engine's prompt callback. The
    // page then receives an empty answer.
    try {
        return m_handler->execute({arguments->command, arguments->param1, arguments->param2, origin});
    } catch (const std::exception &error) {
        WriteLog(u"页面调用出错："_s + arguments->command + u" - "_s + QString::fromUtf8(error.what()));
    } catch (...) {
        WriteLog(u"页面调用出错："_s + arguments->command);
    }
    return QString();
}
