/*
 * Parses the program's arguments into a CommandLine. A first pass picks out the --open-session
 * request with its two ids and optional kind. Then each argument is matched against the switches,
 * and the first argument, when it is no recognised switch, is kept as the parameter file reference
 * that namedParameterFile resolves.
 */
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

const QString kOpenSession = u"--open-session"_s;
const QString kKind = u"--kind"_s;

// Nothing unless both ids are positive numbers and a kind given is one of the two.
std::optional<CommandLine::SessionRequest> sessionRequest(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(kOpenSession);
    // Both ids must follow the switch; e.g. with three arguments and the switch at 0, 0 + 2 < 3
    // passes.
    if (at < 0 || at + 2 >= arguments.size())
        return std::nullopt;
    CommandLine::SessionRequest request;
    bool classOk = false;
    bool sheetOk = false;
    request.classId = arguments.at(at + 1).toInt(&classOk);
    request.sheetId = arguments.at(at + 2).toInt(&sheetOk);
    if (!classOk || !sheetOk || request.classId <= 0 || request.sheetId <= 0)
        return std::nullopt;
    // --kind is looked for anywhere in the list; a missing value after it reads as empty and
    // rejects the whole request.
    const qsizetype kind = arguments.indexOf(kKind);
    if (kind >= 0) {
        const QString name = arguments.value(kind + 1);
        if (name != u"interactive"_s && name != u"test"_s)
            return std::nullopt;
        request.test = name == u"test"_s;
    }
    return request;
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine line;
    line.openSession = sessionRequest(arguments);
    for (const QString &argument : arguments) {
        // The test below compares the element's address, so only the list's first element can set
        // firstArgument, even when its text appears again later.
        bool recognised = true;
        // Classmode is also accepted bare, without regard to case.
        if (isSwitch(argument, u"classmode"_s) || argument.toLower() == u"classmode"_s)
            line.classMode = true;
        else if (isSwitch(argument, u"show_podmenu"_s))
            line.showPodMenu = true;
        else if (argument.compare(u"--demo"_s, Qt::CaseInsensitive) == 0)
            line.demo = true;
        else if (argument.startsWith(kStreamFormat, Qt::CaseInsensitive))
            line.streamFormat = argument.mid(kStreamFormat.size());
        else
            recognised = argument == kOpenSession; // its values are read above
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
    // Uses the same case-insensitive match as usesParfileSwitch, so at is found here; e.g.
    // "PARFILE= /tmp/a.par" gives "/tmp/a.par".
    const qsizetype at = firstArgument.indexOf(kParfile, 0, Qt::CaseInsensitive);
    return firstArgument.mid(at + kParfile.size()).trimmed();
}
