/*
 * Turns the pods command's arguments into PodSimulatorOptions, serves the simulated receiver on
 * its local socket, and runs the event loop until a termination signal quits it. read checks every
 * value and returns the first problem as text. runPodsCommand turns that problem into exit code 2
 * and a failed listen into exit code 1; otherwise it returns what app.exec returns. While running,
 * each configuration report and each round start is echoed to stderr.
 */
#include "pods_command.h"

#include "platform/termination_signals.h"
#include "pod_simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Upper bound shared by --pods and --first-pod.
constexpr int kMaxPod = 255;
// At most one minute between two reports.
constexpr int kMaxPaceMs = 60'000;
constexpr int kMaxRetries = 255;
// --duplicates is a percentage, so it is checked against 0..100.
constexpr int kPercent = 100;

// Every option except answerOnConfig has a default value, so parser.value always gives read some
// text to check, even when the option is absent.
struct Options
{
    QCommandLineOption name{u"name"_s,
                            u"Local socket to serve (default lectern-receiver); the program finds it with "
                            "LECTERN_RECEIVER=socket:<name>."_s,
                            u"name"_s, u"lectern-receiver"_s};
    QCommandLineOption pods{u"pods"_s, u"Number of pods in the class (default 40)."_s, u"n"_s, u"40"_s};
    QCommandLineOption firstPod{u"first-pod"_s, u"Number of the first pod (default 1); pod 0 is the teacher's remote."_s, u"n"_s, u"1"_s};
    QCommandLineOption pace{u"pace"_s, u"Milliseconds between two reports; 0 sends a round at once (default 100)."_s,
                            u"ms"_s, u"100"_s};
    QCommandLineOption answers{u"answers"_s,
                               u"random (one of A-D), fixed:<letters> for every pod, or key:<letters>,<letters>,... "
                               "so that every pod answers question 1, 2, ... right (default random)."_s,
                               u"pattern"_s, u"random"_s};
    QCommandLineOption retries{u"retries"_s, u"Each press carries a random retry count from 0 to n (default 0)."_s,
                               u"n"_s, u"0"_s};
    QCommandLineOption duplicates{u"duplicates"_s, u"Percent of presses that arrive twice (default 0)."_s,
                                  u"percent"_s, u"0"_s};
    QCommandLineOption model{u"model"_s,
                             u"Receiver model: compound (takes compound channels) or older (default compound)."_s,
                             u"model"_s, u"compound"_s};
    // It has no value name, so it is a plain flag that read tests with isSet.
    QCommandLineOption answerOnConfig{
        u"answer-on-config"_s, u"Every pod also presses once after each class configuration, as in a roll call."_s};
    // The default "0" is passed through as is; PodSimulatorOptions takes 0 to mean a new seed
    // every run.
    QCommandLineOption seed{u"seed"_s,
                            u"Seed of the random answers, retries and duplicates (default: a new one each run)."_s,
                            u"n"_s, u"0"_s};
};

// Accepts only decimal text whose value lies in [lowest, highest], both ends included. For
// example, "40" with 1..255 gives 40, while "300", "" and "x" give nullopt.
std::optional<int> number(const QString &text, int lowest, int highest)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= lowest && value <= highest ? std::optional(value) : std::nullopt;
}

// Empty on success, else what is wrong.
QString read(const QCommandLineParser &parser, const Options &o, PodSimulatorOptions &options)
{
    options.serverName = parser.value(o.name);
    if (options.serverName.isEmpty())
        return u"--name must not be empty"_s;
    // Binds each numeric option to its range and to a reference into options, so that one loop
    // checks and stores all five. The loop stops at the first bad value; fields before it are
    // already written.
    const struct
    {
        const QCommandLineOption &option;
        int lowest;
        int highest;
        int &target;
    } numbers[] = {{o.pods, 1, kMaxPod, options.pods},
                   {o.firstPod, 0, kMaxPod, options.firstPod},
                   {o.pace, 0, kMaxPaceMs, options.paceMs},
                   {o.retries, 0, kMaxRetries, options.maxRetries},
                   {o.duplicates, 0, kPercent, options.duplicatePercent}};
    for (const auto &entry : numbers) {
        const auto value = number(parser.value(entry.option), entry.lowest, entry.highest);
        if (!value)
            return u"--%1 takes a number from %2 to %3"_s.arg(entry.option.names().constFirst())
                .arg(entry.lowest)
                .arg(entry.highest);
        entry.target = *value;
    }

    const QString answers = parser.value(o.answers);
    // "fixed:" and "key:" must each be followed by at least one character, so a bare "fixed:"
    // falls through to the error. The letters are stored without checking them. "key:A,B,C" gives
    // the key [A, B, C], and empty entries such as those in "key:A,,B" are kept.
    if (answers == u"random") {
        options.pattern = PodSimulatorOptions::Pattern::Random;
    } else if (answers.startsWith(u"fixed:") && answers.size() > 6) {
        options.pattern = PodSimulatorOptions::Pattern::Fixed;
        options.fixedAnswer = answers.mid(6);
    } else if (answers.startsWith(u"key:") && answers.size() > 4) {
        options.pattern = PodSimulatorOptions::Pattern::Key;
        options.key = answers.mid(4).split(u',');
    } else {
        return u"--answers takes random, fixed:<letters> or key:<letters>,<letters>,..."_s;
    }

    const QString model = parser.value(o.model);
    if (model != u"compound" && model != u"older")
        return u"--model takes compound or older"_s;
    // Only the two checked words reach this line, so anything that is not "compound" selects the
    // older receiver.
    options.compoundReceiver = model == u"compound";
    options.answerOnConfig = parser.isSet(o.answerOnConfig);
    bool seedOk = false;
    // Any unsigned 32-bit number is accepted, including 0; text such as "-1" or "abc" fails.
    options.seed = parser.value(o.seed).toUInt(&seedOk);
    return seedOk ? QString() : u"--seed takes a number"_s;
}

} // namespace

// The simulator is built only after every option has passed its check. parser.process itself
// handles --help and unknown options by printing and exiting.
int runPodsCommand(QCoreApplication &app, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Serves a USB radio receiver with a class of pods on a local socket. Every question setup "
        "the program writes starts a round in which each pod presses once."_s);
    parser.addHelpOption();
    const Options o;
    parser.addOptions({o.name, o.pods, o.firstPod, o.pace, o.answers, o.retries, o.duplicates, o.model,
                       o.answerOnConfig, o.seed});
    parser.process(arguments);

    QTextStream err(stderr);
    PodSimulatorOptions options;
    if (const QString problem = read(parser, o, options); !problem.isEmpty()) {
        err << "lectern-sim pods: " << problem << '\n';
        // Exit code 2 marks bad arguments, kept apart from 1, which means the socket could not be
        // served.
        return 2;
    }
    PodSimulator simulator(options);
    if (const QString problem = simulator.listen(); !problem.isEmpty()) {
        err << "lectern-sim pods: cannot serve " << options.serverName << ": " << problem << '\n';
        return 1;
    }
    // The lambdas hold err by reference, and err lives until app.exec returns. Each line is
    // flushed so that it shows at once rather than when the stream's buffer fills.
    QObject::connect(&simulator, &PodSimulator::configured, &app, [&](const QByteArray &report) {
        err << "configured: " << report.toHex(' ') << '\n';
        err.flush();
    });
    QObject::connect(&simulator, &PodSimulator::roundStarted, &app, [&](int question) {
        err << "round for " << question << '\n';
        err.flush();
    });
    // Quitting the application makes app.exec return, and the simulator is then destroyed as this
    // function's local.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [&app] { app.quit(); });
    err << "lectern-sim pods: serving " << options.serverName << " with " << options.pods << " pods\n";
    err.flush();
    return app.exec();
}
