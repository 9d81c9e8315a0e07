#include "terminals_command.h"

#include <QTextStream>

int runTerminalsCommand(QCoreApplication &, const QStringList &)
{
    QTextStream(stderr) << "lectern-sim terminals: not available yet\n";
    return 1;
}
