#pragma once

#include <QStringList>

class QCoreApplication;

// "lectern-sim pods": arguments[0] is the program, the command word is already removed.
int runPodsCommand(QCoreApplication &app, const QStringList &arguments);
