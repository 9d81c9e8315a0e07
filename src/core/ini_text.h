#pragma once

#include <QString>

#include <optional>
#include <utility>

// The line grammar of ini text: "[section]" headers and "key=value" entries, keys and
// values trimmed; lines starting with ";" are comments.
namespace IniText {

// The name of a section header line.
std::optional<QString> sectionHeader(const QString &line);
// The key and value of an entry line; nothing for comments, blank and other lines.
std::optional<std::pair<QString, QString>> entry(const QString &line);

} // namespace IniText
