/*
 * Runs the "terminals" subcommand: command-line options are parsed into a FleetOptions, a
 * TerminalFleet is started, and the Qt event loop runs until the fleet reports completion or a
 * timer ends it. studentIds expands the --students text into the id list that --count may then
 * shorten. A summary and the outcome word go to stdout. The exit code is 0 when the fleet
 * finished, 1 on timeout, and 2 for missing options or a LecternError thrown by Start.
 */
#include "terminals_command.h"

#include "core/lectern_error.h"
#include "terminal_fleet.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kDefaultTimeoutS = 30;

// "1001-1060" and "zs7,zs9" forms, combined with commas.
QStringList studentIds(const QString &text)
{
    // Ids keep the order they are written in, with each range expanded in ascending order, so
    // "1001-1003,zs7" yields 1001, 1002, 1003, zs7.
    QStringList ids;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList range = part.split(u'-');
        bool firstOk = false, lastOk = false;
        const qint64 first = range.value(0).toLongLong(&firstOk);
        const qint64 last = range.value(1).toLongLong(&lastOk);
        // A part is expanded only if it has exactly one dash, both ends are integers and the first
        // is not greater than the last. Anything else, such as "5-3", "zs7" or "1-2-3", is kept as
        // one literal id with surrounding spaces removed.
        if (range.size() == 2 && firstOk && lastOk && first <= last)
            for (qint64 id = first; id <= last; ++id)
                ids << QString::number(id);
        else
            ids << part.trimmed();
    }
    return ids;
}

} // namespace

int runTerminalsCommand(QCoreApplication &app, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"A class of simulated tablets: each logs on to the terminal service, fetches the question "
        "state, answers every question started, may comment, and receives the broadcast pictures. "
        "Exits 0 once every terminal has done all that, 1 on timeout."_s);
    parser.addHelpOption();
    const QCommandLineOption server(u"server"_s, u"Address of the terminal service (127.0.0.1)."_s, u"address"_s,
                                    u"127.0.0.1"_s);
    const QCommandLineOption port(u"port"_s, u"UDP port of the service; TCP is one above (7349)."_s, u"port"_s,
                                  u"7349"_s);
    const QCommandLineOption broadcast(u"broadcast-address"_s,
                                       u"Local address the service's broadcasts are sent to (127.0.0.2)."_s,
                                       u"address"_s, u"127.0.0.2"_s);
    const QCommandLineOption tcp(u"tcp"_s, u"Send requests over TCP instead of UDP."_s);
    const QCommandLineOption classId(u"class"_s, u"Class id."_s, u"id"_s);
    const QCommandLineOption teacherId(u"teacher"_s, u"Teacher id."_s, u"id"_s);
    const QCommandLineOption students(u"students"_s, u"Student ids: ranges and lists, e.g. 1001-1060,zs7."_s,
                                      u"ids"_s);
    const QCommandLineOption count(u"count"_s, u"Number of terminals (the first ids of --students)."_s, u"n"_s);
    const QCommandLineOption password(u"password"_s, u"Password sent with every logon."_s, u"text"_s);
    const QCommandLineOption answer(u"answer"_s, u"Answer letters (A)."_s, u"letters"_s, u"A"_s);
    const QCommandLineOption comment(u"comment"_s, u"Comment sent after every accepted answer."_s, u"text"_s);
    const QCommandLineOption answers(u"answers"_s, u"Accepted answers each terminal waits for (1)."_s, u"n"_s,
                                     u"1"_s);
    const QCommandLineOption pictures(u"pictures"_s, u"Pictures each terminal waits for (0)."_s, u"n"_s, u"0"_s);
    const QCommandLineOption loss(u"loss"_s, u"Percentage of received datagrams dropped (0)."_s, u"percent"_s,
                                  u"0"_s);
    const QCommandLineOption retry(u"retry"_s, u"Milliseconds before an unanswered request is sent again (300)."_s,
                                   u"ms"_s, u"300"_s);
    const QCommandLineOption timeout(u"timeout"_s, u"Seconds before giving up (30)."_s, u"s"_s,
                                     QString::number(kDefaultTimeoutS));
    const QCommandLineOption seed(u"seed"_s, u"Seed of the loss injection (1)."_s, u"n"_s, u"1"_s);
    parser.addOptions({server, port, broadcast, tcp, classId, teacherId, students, count, password, answer, comment,
                       answers, pictures, loss, retry, timeout, seed});
    parser.process(arguments);

    QTextStream err(stderr);
    FleetOptions options;
    options.server = QHostAddress(parser.value(server));
    options.broadcastAddress = QHostAddress(parser.value(broadcast));
    options.port = quint16(parser.value(port).toUInt());
    options.tcp = parser.isSet(tcp);
    options.classId = parser.value(classId);
    options.teacherId = parser.value(teacherId);
    options.students = studentIds(parser.value(students));
    if (parser.isSet(count))
        options.students = options.students.mid(0, parser.value(count).toInt());
    options.password = parser.value(password);
    options.answer = parser.value(answer);
    options.comment = parser.value(comment);
    options.answers = parser.value(answers).toInt();
    options.pictures = parser.value(pictures).toInt();
    options.lossPercent = parser.value(loss).toInt();
    options.retryMs = parser.value(retry).toInt();
    options.seed = parser.value(seed).toUInt();
    // A port that does not parse converts to 0, so it is caught here too. Usage errors return 2 to
    // keep them apart from the timeout result of 1.
    if (options.port == 0 || options.classId.isEmpty() || options.teacherId.isEmpty() || options.students.isEmpty()) {
        err << "lectern-sim terminals: --port, --class, --teacher and --students are needed (see --help)\n";
        return 2;
    }

    TerminalFleet fleet(options);
    // Starts at 1 so that a quit caused by the timer reports a timeout. Only OnDone sets it to 0,
    // and it does so before quitting.
    int exitCode = 1;
    fleet.OnDone = [&] {
        exitCode = 0;
        app.quit();
    };
    // The timer is armed before Start, so the time limit also covers startup. Both lambdas capture
    // locals by reference, which stay valid because they outlive the event loop.
    QTimer::singleShot(parser.value(timeout).toInt() * 1000, &app, [&] { app.quit(); });
    try {
        fleet.Start();
    } catch (const LecternError &error) {
        err << "lectern-sim terminals: " << error.text() << '\n';
        return 2;
    }
    // exec is skipped when Start has already finished the work. A quit() issued before the loop
    // runs would not end it, so exec would otherwise block until the timeout.
    if (!fleet.Done())
        app.exec();
    // The summary is printed whether the run finished or timed out.
    QTextStream(stdout) << fleet.Summary() << (exitCode == 0 ? "done\n" : "timed out\n");
    return exitCode;
}
