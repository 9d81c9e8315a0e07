#include "app/command_line.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kParfile = u"parfile="_s;
const QString kStreamFormat = u"streamformat="_s;

// "/name" or "-name", compared without regard to case.
bool isSwitch(const QString &argument, const QString &name)
{
    return (argument.startsWith(u'/') || argument.startsWith(u'-'))
           && argument.mid(1).compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine line;
    for (const QString &argument : arguments) {
        bool recognised = true;
        if (isSwitch(argument, u"classmode"_s) || argument.toLower() == u"classmode"_s)
            line.classMode = true;
        else if (isSwitch(argument, u"show_podmenu"_s))
            line.showPodMenu = true;
        else if (argument.compare(u"--demo"_s, Qt::CaseInsensitive) == 0)
            line.demo = true;
        else if (argument.startsWith(kStreamFormat, Qt::CaseInsensitive))
            line.streamFormat = argument.mid(kStreamFormat.size());
        else
            recognised = false;
        // A switch in first place is no file name: the default parameter file applies then.
        if (&argument == &arguments.first() && !recognised)
            line.firstArgument = argument;
    }
    return line;
}

bool CommandLine::usesParfileSwitch() const
{
    return firstArgument.contains(kParfile, Qt::CaseInsensitive);
}

QString CommandLine::namedParameterFile() const
{
    if (!usesParfileSwitch())
        return firstArgument;
    const qsizetype at = firstArgument.indexOf(kParfile, 0, Qt::CaseInsensitive);
    return firstArgument.mid(at + kParfile.size()).trimmed();
}
