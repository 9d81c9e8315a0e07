/*
 * Sends the first argument to the pods or terminals command, after removing it so that the command
 * sees the program name followed by its own options. A missing or unknown command prints the usage
 * and returns 2.
 */
#include "pods/pods_command.h"
#include "terminals/terminals_command.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

int usage()
{
    QTextStream(stderr) << "usage: lectern-sim pods [options] | lectern-sim terminals [options]\n"
                           "       lectern-sim <command> --help for the options of a command\n";
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"lectern-sim"_s);
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return usage();
    const QString command = arguments.at(1);
    arguments.removeAt(1);
    if (command == u"pods")
        return runPodsCommand(app, arguments);
    if (command == u"terminals")
        return runTerminalsCommand(app, arguments);
    return usage();
}
