/*
 * Lets hosted pages call the program through the browser's prompt dialog. The injected script
 * gives pages window.external.ExecCmd, which sends its three arguments as a JSON array of strings
 * in the prompt's default text, with the marker as the message. parseCall recognises such prompts
 * and unpacks them. The prompt's answer, or an empty string when it is null, is ExecCmd's result.
 */
#include "app/page_bridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::Literals::StringLiterals;

namespace PageBridge {

QString injectedScript()
{
    // The marker is written into the script as a JSON array and read back with [0], so any quotes
    // or backslashes in it are escaped.
    const QString marker = QString::fromUtf8(QJsonDocument(QJsonArray {kPromptMarker}).toJson(QJsonDocument::Compact));
    return uR"((function () {
    var marker = %1[0];
    var text = function (value) { return value === undefined || value === null ? "" : String(value); };
    var external = window.external || {};
    external.ExecCmd = function (cmd, param1, param2) {
        var answer = window.prompt(marker, JSON.stringify([text(cmd), text(param1), text(param2)]));
        return answer === null ? "" : answer;
    };
    try {
        Object.defineProperty(window, "external", { value: external, configurable: true, writable: true });
    } catch (e) {
    }
})();)"_s.arg(marker);
}

std::optional<CallArguments> parseCall(const QString &message, const QString &defaultText)
{
    // The marker and the length limit are checked before any JSON parsing.
    if (message != kPromptMarker || defaultText.size() > kMaxCallChars)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(defaultText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray values = document.array();
    // Exactly three strings are accepted. For example, ["a","b",1] or a two-element array is
    // rejected.
    if (values.size() != 3)
        return std::nullopt;
    for (const QJsonValue &value : values) {
        if (!value.isString())
            return std::nullopt;
    }
    return CallArguments {values[0].toString(), values[1].toString(), values[2].toString()};
}

} // namespace PageBridge
