/*
 * Hook run before each database logon. It first routes the session's logon address through the
 * proxy the proxy selection chooses, logging that address with any proxy password masked. Only
 * when Alt and Ctrl are both held and the call runs on the window thread does it ask the teacher
 * for an address that replaces it.
 */
#include "app/before_logon.h"

#include "app/sign_in_context.h"
#include "core/diagnostic_log.h"
#include "core/dialogs.h"
#include "core/keyboard_state.h"
#include "core/lectern_error.h"
#include "dbclient/oracle_session.h"
#include "dbclient/proxy_selection.h"

#include <QCoreApplication>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace {

// The box is a window: only the thread of the windows may show it.
bool onWindowThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    // Also false before the application object exists.
    return application && QThread::currentThread() == application->thread();
}

// A proxy's "user:password@" may stand in the address; the password stays out of the log.
QString withoutProxyPassword(const QString &address)
{
    // Masks the text between the first colon after the proxy key and the '@', so
    // "user:secret@host" after the key becomes "user:*****@host". The address is kept as it is
    // when the key, '@' or colon is missing, or when the colon comes after '@'.
    const qsizetype proxy = address.indexOf(ProxySelection::kProxyKey);
    const qsizetype at = address.indexOf(u'@', proxy);
    const qsizetype colon = address.indexOf(u':', proxy);
    if (proxy < 0 || at < 0 || colon < 0 || colon > at)
        return address;
    return address.left(colon + 1) + u"*****"_s + address.sliced(at);
}

} // namespace

BeforeLogon::BeforeLogon(const ProxySelection &proxies, const SignInContext &context, const KeyboardState &keyboard,
                         Dialogs &dialogs)
    : m_proxies(proxies), m_context(context), m_keyboard(keyboard), m_dialogs(dialogs)
{
}

void BeforeLogon::operator()(TOracleSession &session) const
{
    // The proxied address is set even when no box follows, so every logon uses it.
    const QString address = proxiedAddress(session.logonDatabase());
    session.setLogonDatabase(address);
    if (!m_keyboard.altHeld() || !m_keyboard.controlHeld() || !onWindowThread())
        return;
    const std::optional<QString> answer = m_dialogs.askText(kTitle, kPrompt, address);
    // Cancelling aborts the logon instead of keeping the old address.
    if (!answer)
        throw LogonCancelled();
    session.setLogonDatabase(addressFromAnswer(*answer, address));
}

QString BeforeLogon::proxiedAddress(const QString &database) const
{
    const ProxySelection::MiddlewareChoice choice = m_proxies.MiddlewareAddress(database, m_context.isapiServer);
    if (choice.usesProxy)
        WriteLog(kProxyLogText.arg(withoutProxyPassword(choice.address)));
    return choice.address;
}

QString BeforeLogon::addressFromAnswer(const QString &answer, const QString &current)
{
    const QString address = answer.trimmed();
    // Three characters or more count as an address; empty or "0" keeps current; anything else,
    // e.g. "ab", throws.
    if (address.size() >= kMinAddressLength)
        return address;
    if (address.isEmpty() || address == u"0"_s)
        return current;
    throw LecternError(kInvalidInput);
}
