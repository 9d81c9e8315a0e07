// The upload of a teacher's offline data file through lectern-server: 20 activities of 60
// students × 50 answers by default, in the program's batches, against a COPY of the same
// answer rows straight into PostgreSQL through libpq. Both are rolled back: the upload is
// stopped just before its commit (the file saved first is timed on its own line).
//
//   sync_bench [--connection <libpq conninfo>] [--server <host:port>] [--user <name>]
//              [--password <password>] [--activities <n>] [--students <n>] [--questions <n>]
//
// Without options: LECTERN_PG_CONNECTION, LECTERN_SERVER_ADDRESS (127.0.0.1:8661), the demo
// teacher, the demo sheet 1 and class 1; made-up question and student ids far above the demo's.

#include "answer_copy.h"
#include "core/lectern_error.h"
#include "core/unattended_dialogs.h"
#include "dbclient/oracle_session.h"
#include "model/answer_upload_report.h"
#include "model/data_level.h"
#include "model/exam_activity.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/signed_in_teacher.h"
#include "userdata/offline_upload.h"
#include "userdata/q8_user.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDemoSheet = 1;
constexpr int kDemoClass = 1;
// Question q and student s get kFirstMadeUpId plus their index in both fill and the COPY rows,
// e.g. question 3 is 900000003 and student 7 is 900000007; the COPY rows also add the activity
// index to it.
constexpr int kFirstMadeUpId = 900'000'000;

// The defaults here equal the option defaults in parse, so 20 × 60 × 50 gives 60,000 answers per
// run.
struct Settings
{
    QString connection;
    QString server;
    QString user;
    QString password;
    int activities = 20;
    int students = 60;
    int questions = 50;
};

// Elapsed wall time in seconds as a double from the monotonic clock, e.g. 1.25 after 1250 ms.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The teacher's record with the activities recorded offline, every answer pending.
void fill(TQ8User &user, const Settings &settings)
{
    // This is the same id as the SignedInTeacher in uploadThroughServer and the 1001 field of each
    // COPY row.
    user.Id = 1001;
    user.UserName = settings.user;
    TQ8ExamSheet *sheet = user.Sheets().Add();
    sheet->Id = kDemoSheet;
    sheet->DataLevel = DataLevel::Stored;
    for (int a = 0; a < settings.activities; ++a) {
        TQ8ExamActivity *activity = sheet->Activities.Add();
        activity->SheetID = kDemoSheet;
        activity->ClassID = kDemoClass;
        activity->Caption = u"sync_bench %1"_s.arg(a);
        activity->TypeName = TQ8ExamActivity::kTestType;
        activity->UDataModified = true;
        // Answers are added question by question, each with every student, so an activity holds
        // questions × students answers, 3,000 by default.
        for (int q = 0; q < settings.questions; ++q) {
            for (int s = 0; s < settings.students; ++s) {
                TQ8ExamAnswer *answer = activity->Answers().Add();
                answer->QuestionId = kFirstMadeUpId + q;
                answer->StudentId = kFirstMadeUpId + s;
                // Odd students answer A, right, scoring 5; even ones answer B, wrong, scoring 0;
                // the COPY rows follow the same pattern.
                answer->Answer = s % 2 ? u"A"_s : u"B"_s;
                answer->IsRight = s % 2;
                answer->Score = s % 2 ? 5 : 0;
                answer->UDataModified = true;
            }
        }
    }
}

// This holds one path's result: its seconds, the answers it counted, and an error text that stays
// empty on success; only the server path fills fileSeconds.
struct Upload
{
    double fileSeconds = 0;
    double seconds = 0;
    int answers = 0;
    QString error;
};

// Stops the upload where it would commit: nothing of the bench stays in the database.
struct StoppedBeforeCommit
{
};

Upload uploadThroughServer(const Settings &settings)
{
    Upload upload;
    const SignedInTeacher teacher{1001, 100, u"sync_bench"_s};
    TQ8User user(&teacher);
    fill(user, settings);
    // The saved file lives in this folder until the function returns, which is why Run can read it
    // from folder.path().
    QTemporaryDir folder;
    user.SetFileAccess({}, settings.password, true);
    Clock::time_point start = Clock::now();
    user.SaveToFile(folder.path());
    upload.fileSeconds = secondsSince(start);

    UnattendedDialogs dialogs;
    TOracleSession session(dialogs);
    session.setLogonUsername(settings.user);
    session.setLogonPassword(settings.password);
    session.setLogonDatabase(settings.server);
    try {
        session.LogOn();
        OfflineUpload offlineUpload(session);
        // The report's counter spans uploads, so this run's answers are the counter's difference
        // from this value when the hook fires.
        const int answersBefore = AnswerUploadReport::uploadedAnswers();
        // At BeforeCommit the figures are taken and StoppedBeforeCommit is thrown, caught below,
        // so Run is left before its commit.
        offlineUpload.setStageHook([&](OfflineUpload::Stage stage) {
            if (stage == OfflineUpload::Stage::BeforeCommit) {
                upload.seconds = secondsSince(start) - upload.fileSeconds;
                upload.answers = AnswerUploadReport::uploadedAnswers() - answersBefore;
                throw StoppedBeforeCommit();
            }
        });
        // The clock is restarted here so the upload's time starts after the file save.
        start = Clock::now();
        offlineUpload.Run(user, folder.path());
    } catch (const StoppedBeforeCommit &) {
        // Rolled back, as planned.
    } catch (const LecternError &error) {
        upload.error = error.text();
    }
    // LogOn may have thrown before a connection was made, so LogOff is only called when connected.
    if (session.connected())
        session.LogOff();
    return upload;
}

// The same answer rows with one COPY, in a transaction rolled back afterwards.
Upload copyThroughLibpq(const Settings &settings)
{
    Upload upload;
    // This timestamp fills each row's %5 fields, three per row.
    const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    QByteArray data;
    // Each row has 13 tab-separated fields, with %4 taking the answer and %5 the timestamp through
    // the two-string arg, then %6 the rightness and %7 the score; e.g. activity 2, question 0,
    // student 1 gives 900000000, 900000001, 900000002, A, the time, the time, 0, 1, 5, 100, 1001,
    // the time, 0.
    for (int a = 0; a < settings.activities; ++a)
        for (int q = 0; q < settings.questions; ++q)
            for (int s = 0; s < settings.students; ++s)
                data += u"%1\t%2\t%3\t%4\t%5\t%5\t0\t%6\t%7\t100\t1001\t%5\t0\n"_s.arg(kFirstMadeUpId + q)
                            .arg(kFirstMadeUpId + s)
                            .arg(kFirstMadeUpId + a)
                            .arg(s % 2 ? u"A"_s : u"B"_s, now)
                            .arg(s % 2)
                            .arg(s % 2 ? 5 : 0)
                            .toUtf8();
    PGconn *connection = PQconnectdb(settings.connection.toUtf8().constData());
    // The COPY runs inside this transaction so the rollback removes its rows; only the COPY itself
    // is timed.
    PQclear(PQexec(connection, "begin"));
    const Clock::time_point start = Clock::now();
    upload.answers = copyAnswerRows(connection, data);
    upload.seconds = secondsSince(start);
    // Zero copied rows counts as a failure, with libpq's last message as the error.
    if (upload.answers == 0)
        upload.error = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    PQclear(PQexec(connection, "rollback"));
    PQfinish(connection);
    return upload;
}

// Prints one aligned line; with 60000 answers in 2.0 s it shows 30000 answers/s, and against a
// COPY of 0.5 s it adds x4.0.
void print(const char *what, const Upload &upload, const Upload *reference)
{
    std::printf("%-22s %7d answers  %8.3f s  %10.0f answers/s", what, upload.answers, upload.seconds,
                upload.seconds > 0 ? upload.answers / upload.seconds : 0.0);
    // The ratio is left out for the COPY line, which has no reference, and whenever either time is
    // 0.
    if (reference && reference->seconds > 0 && upload.seconds > 0)
        std::printf("  x%.1f the time of the COPY", upload.seconds / reference->seconds);
    if (!upload.error.isEmpty())
        std::printf("  (%s)", upload.error.toLocal8Bit().constData());
    std::printf("\n");
}

std::optional<Settings> parse(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"An offline data file's upload through lectern-server against a COPY of "
                                     u"the same answers through libpq."_s);
    parser.addHelpOption();
    const QCommandLineOption connection(u"connection"_s, u"libpq conninfo of the database."_s, u"conninfo"_s,
                                        qEnvironmentVariable("LECTERN_PG_CONNECTION"));
    const QCommandLineOption server(u"server"_s, u"lectern-server's address."_s, u"host:port"_s,
                                    qEnvironmentVariable("LECTERN_SERVER_ADDRESS", u"127.0.0.1:8661"_s));
    const QCommandLineOption user(u"user"_s, u"The teacher's login."_s, u"name"_s, u"teacher"_s);
    const QCommandLineOption password(u"password"_s, u"The teacher's password."_s, u"password"_s, u"lectern"_s);
    const QCommandLineOption activities(u"activities"_s, u"Activities in the file."_s, u"n"_s, u"20"_s);
    const QCommandLineOption students(u"students"_s, u"Students of each activity."_s, u"n"_s, u"60"_s);
    const QCommandLineOption questions(u"questions"_s, u"Answers of each student."_s, u"n"_s, u"50"_s);
    parser.addOptions({connection, server, user, password, activities, students, questions});
    parser.process(app);
    // toInt yields 0 for text that is no number, which the check below rejects.
    Settings settings{parser.value(connection),        parser.value(server),        parser.value(user),
                      parser.value(password),          parser.value(activities).toInt(),
                      parser.value(students).toInt(), parser.value(questions).toInt()};
    // With LECTERN_PG_CONNECTION unset and no --connection given, the connection is empty; the
    // help then goes to stderr and main exits with 2.
    if (settings.connection.isEmpty() || settings.activities <= 0 || settings.students <= 0
        || settings.questions <= 0) {
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return std::nullopt;
    }
    return settings;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<Settings> settings = parse(app);
    if (!settings)
        return 2;
    std::printf("%d activities x %d students x %d answers\n", settings->activities, settings->students,
                settings->questions);
    // The COPY runs before the upload, and the upload's ratio is taken against it.
    const Upload copy = copyThroughLibpq(*settings);
    const Upload upload = uploadThroughServer(*settings);
    std::printf("%-22s %8.3f s (before the upload, not in its time)\n", "data file saved", upload.fileSeconds);
    print("libpq COPY", copy, nullptr);
    print("upload via the server", upload, &copy);
    // The exit code is 1 when either path recorded an error, 0 otherwise.
    return copy.error.isEmpty() && upload.error.isEmpty() ? 0 : 1;
}
