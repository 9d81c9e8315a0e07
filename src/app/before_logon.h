#pragma once

#include <QString>

class Dialogs;
class KeyboardState;
class ProxySelection;
class TOracleSession;
struct SignInContext;

// Runs before every logon of the program's database session: the logon goes through the
// browser's proxy where the proxy selection finds one, and with Alt and Ctrl held the
// teacher may type the server's address for this logon.
class BeforeLogon
{
public:
    static inline const QString kTitle = QStringLiteral("连接APPSERVER");
    static inline const QString kPrompt = QStringLiteral("请输入服务器地址：");
    static inline const QString kInvalidInput = QStringLiteral("输入无效");
    static inline const QString kProxyLogText = QStringLiteral("准备使用代理服务器登录，地址：%1");
    // Shorter answers are no address; "0" and nothing keep the address in use.
    static constexpr int kMinAddressLength = 3;

    // Everything must outlive the hook.
    BeforeLogon(const ProxySelection &proxies, const SignInContext &context, const KeyboardState &keyboard,
                Dialogs &dialogs);

    // Sets the session's logon database. Throws LogonCancelled when the teacher cancels the
    // address box, "输入无效" for an answer that is no address.
    void operator()(TOracleSession &session) const;
    // The address a logon to database goes to: through the proxy where the proxy selection
    // finds one. Sessions of background threads take it on the window thread, at sign-in.
    QString proxiedAddress(const QString &database) const;

    // The address the box's answer leaves: the answer trimmed, or current.
    static QString addressFromAnswer(const QString &answer, const QString &current);

private:
    const ProxySelection &m_proxies;
    const SignInContext &m_context;
    const KeyboardState &m_keyboard;
    Dialogs &m_dialogs;
};
