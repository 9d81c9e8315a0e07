#include "pods_command.h"

#include <QTextStream>

int runPodsCommand(QCoreApplication &, const QStringList &)
{
    QTextStream(stderr) << "lectern-sim pods: not available yet\n";
    return 1;
}
