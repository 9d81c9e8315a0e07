/*
 * Stores and reads question texts in an ini container, deciding per container whether a multi-line
 * value is split into numbered keys plus a count key or kept whole. write and read use the same
 * test, linesPerKey, and the same key names, so a text written one line per key reads back joined.
 * A value stored whole, with no count key, still reads back through the plain key.
 */
#include "model/question_ini_text.h"

#include "core/text_ini_file.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCountSuffix = u"_Count"_s;
const QString kLineMark = u"$"_s;

QString lineKey(const QString &key, int line)
{
    return key + u'_' + QString::number(line);
}

// Asked for every text of a question: a container that keeps values by their order alone
// is no text file, and answers without a type check.
bool linesPerKey(IniFile &ini)
{
    return ini.NamesMatter() && dynamic_cast<TextIniFile *>(&ini);
}

} // namespace

namespace QuestionIniText {

void write(IniFile &ini, const QString &section, const QString &key, const QString &value)
{
    if (!linesPerKey(ini)) {
        ini.WriteString(section, key, value);
        return;
    }
    // "\r\n" is tried first, so a Windows line end counts as one break: "a\r\nb" is written as
    // Title_0 = "$a$", Title_1 = "$b$" and Title_Count = 2.
    static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
    const QStringList lines = value.split(lineBreak);
    // read strips one mark from each end, so a line that itself starts or ends with "$" keeps that
    // character: "$x" is stored as "$$x$" and reads back as "$x".
    for (int i = 0; i < lines.size(); ++i)
        ini.WriteString(section, lineKey(key, i), kLineMark + lines[i] + kLineMark);
    ini.WriteInteger(section, key + kCountSuffix, int(lines.size()));
}

QString read(IniFile &ini, const QString &section, const QString &key, const QString &defaultValue)
{
    if (!linesPerKey(ini) || !ini.ValueExists(section, key + kCountSuffix))
        return ini.ReadString(section, key, defaultValue);
    // A count of 0 or less gives no lines and an empty text.
    const int count = ini.ReadInteger(section, key + kCountSuffix, 0);
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString line = ini.ReadString(section, lineKey(key, i), {});
        if (line.startsWith(kLineMark))
            line.remove(0, 1);
        if (line.endsWith(kLineMark))
            line.chop(1);
        lines.append(line);
    }
    // Every break comes back as "\r\n", whichever form was written, so "a\nb" reads back as
    // "a\r\nb".
    return lines.join(u"\r\n"_s);
}

} // namespace QuestionIniText
