#include "app/page_command_values.h"

#include "core/lectern_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

using namespace Qt::Literals::StringLiterals;

namespace PageValues {

int toInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw LecternError(u"“"_s + text + u"”不是有效的整数。"_s);
    return value;
}

int toIntOrZero(const QString &text)
{
    return text.trimmed().toInt();
}

QString scriptString(const QString &text)
{
    // A JSON string is a valid script string; "<" and the line separators are escaped as
    // well, so that no title can end a script element or a script line.
    QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact));
    quoted = quoted.mid(1, quoted.size() - 2);
    quoted.replace(u"<"_s, u"\\u003c"_s);
    quoted.replace(QChar(0x2028), u"\\u2028"_s);
    quoted.replace(QChar(0x2029), u"\\u2029"_s);
    return quoted;
}

QString htmlText(const QString &text)
{
    return text.toHtmlEscaped().replace(u"'"_s, u"&#39;"_s);
}

QString objectList(const QList<ListObject> &objects)
{
    QStringList written;
    for (const ListObject &object : objects) {
        QStringList members;
        for (const auto &[key, value] : object) {
            const bool number = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong;
            members.append(key + u':' +
                           (number ? QString::number(value.toLongLong()) : scriptString(value.toString())));
        }
        written.append(u'{' + members.join(u',') + u'}');
    }
    return u'[' + written.join(u',') + u']';
}

} // namespace PageValues
