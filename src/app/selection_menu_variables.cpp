/*
 * Expands the variables in a bind value in a single left-to-right scan. At each "%" variableAt
 * tries the two fixed markers, then the two bracketed ones. A match appends its value and skips
 * the whole marker; anything else is copied one character at a time.
 */
#include "app/selection_menu_variables.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The value of the variable that starts at position, and the length of its marker.
std::optional<std::pair<QString, qsizetype>> variableAt(const QString &text, qsizetype position,
                                                        const MenuVariables &variables)
{
    const QStringView rest = QStringView(text).mid(position);
    // The markers must match exactly, letter case included.
    for (const auto &[marker, value] : {std::pair {u"%USERID%"_s, QString::number(variables.userId)},
                                        std::pair {u"%USERNAME%"_s, variables.userName}}) {
        if (rest.startsWith(marker))
            return std::pair {value, marker.size()};
    }
    for (const auto &[marker, lookup] : {std::pair {u"%SELECTEDVALUE["_s, &variables.selectedValue},
                                         std::pair {u"%SELECTEDNAME["_s, &variables.selectedName}}) {
        if (!rest.startsWith(marker))
            continue;
        // The search for "]%" starts after the marker. For "%SELECTEDNAME[Class]%" the marker has
        // 14 characters and close is 19, so the name is "Class" and 21 characters are consumed.
        const qsizetype close = rest.indexOf(u"]%"_s, marker.size());
        if (close < 0)
            return std::nullopt;
        const QString name = rest.mid(marker.size(), close - marker.size()).toString();
        // An unset lookup gives an empty string rather than keeping the marker.
        return std::pair {*lookup ? (*lookup)(name) : QString(), close + 2};
    }
    return std::nullopt;
}

} // namespace

QString expandMenuVariables(const QString &text, const MenuVariables &variables)
{
    QString expanded;
    qsizetype position = 0;
    while (position < text.size()) {
        if (text[position] == u'%') {
            if (const auto variable = variableAt(text, position, variables)) {
                expanded += variable->first;
                position += variable->second;
                continue;
            }
        }
        expanded += text[position++];
    }
    return expanded;
}
