#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class IniFile;

// The hidden debug switch of the main window: turn on script debugging of the hosted
// pages, or move to another portal server.
class DebugSwitch
{
public:
    static inline const QString kTitle = QStringLiteral("开启调试");
    static inline const QString kActionCaption = QStringLiteral("转到调试");

    // The four servers of the list: development, upgrade test and two production servers.
    // A site may name its own in section "DebugServers" ("Server1" to "Server4").
    static QStringList servers(IniFile &settings);

    explicit DebugSwitch(QStringList servers) : m_servers(std::move(servers)) {}

    QString prompt(const QString &currentWebServer) const;
    // The number of the server that is the current one; "4" when none is.
    QString preselected(const QString &currentWebServer) const;

    struct Choice
    {
        bool enableScriptDebugging = false;
        bool moveServer = false;       // sign out and show the start page
        QString webServer;             // the server to use from now on
    };
    // Nothing for a cancelled input box.
    std::optional<Choice> interpret(const std::optional<QString> &answer, const QString &currentWebServer) const;

    // Script errors of the hosted pages are reported unless script debugging is off and
    // the development server is in use.
    bool reportsScriptErrors(bool scriptDebugging, const QString &currentWebServer) const;
    static QString scriptErrorText(const QString &line, const QString &column, const QString &errorCode,
                                   const QString &message, const QString &url);

private:
    QStringList m_servers;
};
