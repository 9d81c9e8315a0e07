#pragma once

#include <QStringList>

class QCoreApplication;

// "lectern-sim terminals": arguments[0] is the program, the command word is already removed.
int runTerminalsCommand(QCoreApplication &app, const QStringList &arguments);
