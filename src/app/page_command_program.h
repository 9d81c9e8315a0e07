/*
 * Declares the group of page commands for program control and sign-in, together with the fixed
 * answers those commands return. It also holds the user and password from the sign-in page between
 * Q8_LOGIN_DOLOGIN and the portal's Q8_WEB_LOGGEDIN report.
 */
#pragma once

#include "app/page_command_services.h"

// The page commands of the program itself and of signing in and out.
class PageProgramCommands
{
public:
    static inline const QString kVersion = QStringLiteral("Q8C_2.7");
    // This is the answer to Q8_GETLOGINPAGE, a path relative to the html folder with a backslash
    // separator.
    static inline const QString kLoginPage = QStringLiteral("html1.1\\login.html");
    // These two texts are the answers to Q8_LOGIN_DOLOGIN.
    static inline const QString kLoginOk = QStringLiteral("Q8C_LoginOk();");
    static inline const QString kLoginFailed = QStringLiteral("Q8C_LoginFailed();");
    // This is the answer of Q8_SETLASTWEBSERVER and Q8_SETQ8CDBSERVER when the parameter file sets
    // the web server.
    static inline const QString kAutoLogin = QStringLiteral("AUTOLOGIN");
    static inline const QString kPingOk = QStringLiteral("Q8C_PING_OK");
    static inline const QString kPingFailed = QStringLiteral("[ERROR]URL not accessable");
    // This text begins the log line written when Q8_CONNECTDB fails to connect.
    static inline const QString kConnectFailed = QStringLiteral("尝试连接服务器失败，可能是网络连接已断开。");

    explicit PageProgramCommands(PageCommandServices &services) : m_services(services) { }

    void addTo(PageCommandMap &commands);

private:
    QString signInFromPage(const PageCall &call);
    QString webSignedIn(const PageCall &call);
    QString connectDatabase();
    QString showWaiting(const PageCall &call);
    QString setWebServer(const PageCall &call);
    QString setLogonDatabase(const PageCall &call);

    // This is a reference that must outlive this object and the command map it fills.
    PageCommandServices &m_services;
    // What the sign-in page handed over for the portal's sign-in.
    QString m_loginUser;
    // The stored password is handed out only to the program's own pages, through
    // Q8_LOGIN_GETLOGINUSERPW.
    QString m_loginPassword;
    QString m_verificationCode;
};
