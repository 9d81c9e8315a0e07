/*
 * Expands one real key press into a planned list of extra presses for the receiver's test aid. The
 * mode picks a list of runs, and the runs are added in order. Each run adds count presses, and
 * each press has a random pod from 1 to 75. Its data is either the real answer text or "0:" with a
 * random letter, and its pause is drawn from the run's range. The caller supplies the generator,
 * so a seeded one gives the same plan every time.
 */
#include "devices/usb/simulated_presses.h"

#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kFirstPod = 1;
constexpr int kLastPod = 75;
constexpr int kLetterCount = 8; // A-H

struct PressRun
{
    int count;
    bool randomLetter; // "0:" and one random letter instead of the real answer
    int shortestPauseMs;
    int longestPauseMs; // 0: no pauses
};

// Any mode without runs, None included, makes PlanSimulatedPresses return an empty list.
QList<PressRun> runsOf(SimUsbTestMode mode)
{
    switch (mode) {
    case SimUsbTestMode::PacedMixed: return {{5, false, 5, 24}, {10, true, 10, 29}};
    case SimUsbTestMode::PacedCopies: return {{15, false, 5, 24}};
    case SimUsbTestMode::Burst: return {{41, false, 0, 0}, {91, true, 0, 0}};
    case SimUsbTestMode::None: break;
    }
    return {};
}

} // namespace

SimUsbTestMode SimUsbTestModeFromSetting(int value)
{
    switch (value) {
    case int(SimUsbTestMode::PacedMixed):
    case int(SimUsbTestMode::PacedCopies):
    case int(SimUsbTestMode::Burst):
        return SimUsbTestMode(value);
    default:
        return SimUsbTestMode::None;
    }
}

QList<SimulatedPress> PlanSimulatedPresses(SimUsbTestMode mode, int podNumber, const QString &dataText,
                                           QRandomGenerator &random)
{
    QList<SimulatedPress> presses;
    if (podNumber <= 0)
        return presses;
    for (const PressRun &run : runsOf(mode)) {
        for (int i = 0; i < run.count; ++i) {
            SimulatedPress press;
            // bounded excludes its upper bound, hence the +1: PacedMixed's first run draws pauses
            // from 5 to 24 ms. A run whose longest pause is 0 makes no pause draw at all.
            press.pauseMs = run.longestPauseMs == 0 ? 0 : random.bounded(run.shortestPauseMs, run.longestPauseMs + 1);
            press.podText = QString::number(random.bounded(kFirstPod, kLastPod + 1));
            press.dataText = run.randomLetter ? u"0:"_s + QChar(u'A' + random.bounded(kLetterCount)) : dataText;
            presses.append(press);
        }
    }
    return presses;
}
