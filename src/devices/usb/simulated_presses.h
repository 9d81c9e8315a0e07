#pragma once

#include <QList>
#include <QString>

class QRandomGenerator;

// The receiver's test aid (setting Q8C_SimUsbTestData): every real key press of a pod is
// followed by presses of random pods, so that one pod in the hand tries out a full class.
struct SimulatedPress
{
    int pauseMs = 0; // after the press before it
    QString podText;
    QString dataText;
};

enum class SimUsbTestMode {
    None = 0,
    PacedMixed = 11,  // 5 copies of the answer, then 10 random letters, paced
    PacedCopies = 22, // 15 copies of the answer, paced
    Burst = 99,       // 41 copies, then 91 random letters, no pauses
};

SimUsbTestMode SimUsbTestModeFromSetting(int value);

// The presses that follow a real press of pod podNumber with dataText; none for pod 0.
QList<SimulatedPress> PlanSimulatedPresses(SimUsbTestMode mode, int podNumber, const QString &dataText,
                                           QRandomGenerator &random);
