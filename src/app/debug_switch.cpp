/*
 * Builds and reads the debug switch's input box. servers fills the list from settings, prompt
 * lists option 0 for script debugging and one numbered line per server, preselected proposes the
 * current server's number, and interpret turns the typed answer into a Choice.
 */
#include "app/debug_switch.h"

#include "core/ini_file.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList kServerTitles = {u"开发服务器"_s, u"升级测试服务器"_s, u"正式服务器一"_s, u"正式服务器二"_s};
const QStringList kDefaultServers = {u"http://dev.lectern.school.local"_s, u"http://update-test.lectern.school.local"_s,
                                     u"https://portal1.lectern.school.local"_s,
                                     u"https://portal2.lectern.school.local"_s};

} // namespace

QStringList DebugSwitch::servers(IniFile &settings)
{
    QStringList result;
    // Server1 to Server4 each fall back to the matching default when the settings lack them.
    for (int i = 0; i < kDefaultServers.size(); ++i)
        result.append(settings.ReadString(u"DebugServers"_s, u"Server%1"_s.arg(i + 1), kDefaultServers[i]));
    return result;
}

QString DebugSwitch::prompt(const QString &currentWebServer) const
{
    QString text = u"当前服务地址为："_s + currentWebServer + u"，请选择要转到的服务器地址或功能：\r\n\r\n"_s
                   + u"0.开启Javascript调试"_s;
    for (int i = 0; i < m_servers.size(); ++i)
        text += u"\r\n%1.%2 %3"_s.arg(i + 1).arg(kServerTitles.value(i), m_servers[i]);
    return text;
}

QString DebugSwitch::preselected(const QString &currentWebServer) const
{
    const qsizetype index = m_servers.indexOf(currentWebServer);
    // Numbers are one-based; a server not in the list proposes 4.
    return QString::number(index >= 0 ? index + 1 : 4);
}

std::optional<DebugSwitch::Choice> DebugSwitch::interpret(const std::optional<QString> &answer,
                                                          const QString &currentWebServer) const
{
    if (!answer)
        return std::nullopt;
    const QString choice = answer->trimmed();
    if (choice == u"0"_s)
        return Choice{true, false, currentWebServer};
    bool isNumber = false;
    const int number = choice.toInt(&isNumber);
    const bool listed = isNumber && number >= 1 && number <= m_servers.size();
    // Any answer but "0" moves server. Non-numeric text, or a number outside 1 to the list size,
    // keeps the current server but still signs out; e.g. "7" with four servers gives moveServer
    // with currentWebServer.
    return Choice{false, true, listed ? m_servers[number - 1] : currentWebServer};
}

bool DebugSwitch::reportsScriptErrors(bool scriptDebugging, const QString &currentWebServer) const
{
    // value(0) is empty for an empty list, so any non-empty current server then reports errors.
    return scriptDebugging || m_servers.value(0) != currentWebServer;
}

QString DebugSwitch::scriptErrorText(const QString &line, const QString &column, const QString &errorCode,
                                     const QString &message, const QString &url)
{
    return u"脚本错误:\r\n%1行,%2列 错误:%3\r\n%4\r\nURL: %5"_s.arg(line, column, errorCode, message, url);
}
