#pragma once

#include <QString>

#include <optional>

// How a hosted page reaches the program: an injected script gives every page
// window.external.ExecCmd(cmd, param1, param2), which sends the three arguments as JSON in
// a prompt() with a marker text; the host answers that prompt synchronously.
namespace PageBridge {

inline const QString kPromptMarker = QStringLiteral("lectern-page-call:7c1e4f0a");
// The three texts of one call together; a larger call is no call.
inline constexpr qsizetype kMaxCallChars = 1024 * 1024;

struct CallArguments
{
    QString command;
    QString param1;
    QString param2;
};

// The script run at document creation in the page's main world.
QString injectedScript();

// The arguments of a prompt that carries a call: the marker as its message and a JSON
// array of exactly three strings as its default text. Anything else is no call.
std::optional<CallArguments> parseCall(const QString &message, const QString &defaultText);

} // namespace PageBridge
