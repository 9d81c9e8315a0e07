// Saving and loading one exam sheet of 200 questions with one activity of 60 students ×
// 200 answers: through the binary container into a real file, and through lectern-server
// into PostgreSQL (saved, loaded back and rolled back, so the database keeps nothing).
//
//   sheet_bench [--server <host:port>] [--user <name>] [--password <password>]
//               [--rounds <n>] [--questions <n>] [--students <n>] [--no-database]
//
// Without options: LECTERN_SERVER_ADDRESS (127.0.0.1:8661), LECTERN_BENCH_USER and
// LECTERN_BENCH_PASSWORD (the demo teacher).

#include "core/lectern_error.h"
#include "core/unattended_dialogs.h"
#include "dbclient/oracle_session.h"
#include "model/exam_activity.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/question_type.h"
#include "model/signed_in_teacher.h"
#include "storage/binary_ini_file.h"
#include "storage/q8_ora_db_ini_file.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

// Defaults for the options below. Each is also the fallback value the parser reports when its
// option is not given.
constexpr int kDefaultRounds = 5;
constexpr int kDefaultQuestions = 200;
constexpr int kDefaultStudents = 60;
constexpr int kDemoTeacher = 1001;
constexpr int kDemoOrganisation = 100;
constexpr int kDemoClass = 1;
// Student ids are numbered from here, so the default 60 students are 900000 to 900059.
constexpr int kFirstStudentId = 900'000;
// Every save and load passes this same section name, so a load reads back what the save wrote.
const QString kSection = u"Sheet"_s;

// What parseSettings returns. Rounds, questions and students are each at least 1.
struct Settings
{
    QString server;
    QString user;
    QString password;
    int rounds = kDefaultRounds;
    int questions = kDefaultQuestions;
    int students = kDefaultStudents;
    bool database = true;
};

QString setting(const QCommandLineParser &parser, const QString &option, const char *variable,
                const QString &fallback)
{
    if (parser.isSet(option))
        return parser.value(option);
    const QString fromEnvironment = qEnvironmentVariable(variable);
    return fromEnvironment.isEmpty() ? fallback : fromEnvironment;
}

Settings parseSettings(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Save and load a full exam sheet through the binary container and the database."_s);
    parser.addHelpOption();
    // Options given a default value string report that default from parser.value when absent;
    // no-database is a bare flag.
    parser.addOptions({
        {u"server"_s, u"lectern-server address (LECTERN_SERVER_ADDRESS)."_s, u"host:port"_s},
        {u"user"_s, u"Sign-in name (LECTERN_BENCH_USER)."_s, u"name"_s},
        {u"password"_s, u"Password (LECTERN_BENCH_PASSWORD)."_s, u"password"_s},
        {u"rounds"_s, u"Timed rounds of each path."_s, u"n"_s, QString::number(kDefaultRounds)},
        {u"questions"_s, u"Questions of the sheet."_s, u"n"_s, QString::number(kDefaultQuestions)},
        {u"students"_s, u"Students answering every question."_s, u"n"_s, QString::number(kDefaultStudents)},
        {u"no-database"_s, u"Only the binary container."_s},
    });
    parser.process(app);
    Settings settings;
    settings.server = setting(parser, u"server"_s, "LECTERN_SERVER_ADDRESS", u"127.0.0.1:8661"_s);
    settings.user = setting(parser, u"user"_s, "LECTERN_BENCH_USER", u"teacher"_s);
    settings.password = setting(parser, u"password"_s, "LECTERN_BENCH_PASSWORD", u"lectern"_s);
    // toInt gives 0 for text that is not a number, so "--rounds abc" or "--rounds -3" becomes 1.
    // This keeps every list of times non-empty for median, min_element and max_element.
    settings.rounds = std::max(1, parser.value(u"rounds"_s).toInt());
    settings.questions = std::max(1, parser.value(u"questions"_s).toInt());
    settings.students = std::max(1, parser.value(u"students"_s).toInt());
    settings.database = !parser.isSet(u"no-database"_s);
    return settings;
}

// A new sheet with its questions, all pending insertion.
void fillSheet(TQ8ExamSheet &sheet, int questions)
{
    // Clearing first lets the same sheet object be refilled without keeping questions from an
    // earlier fill.
    sheet.Clear();
    sheet.Title = u"七年级数学 期中复习 基准试卷"_s;
    sheet.TypeName = u"随堂练习"_s;
    sheet.CourseName = u"数学"_s;
    sheet.SectionName = u"第一章 有理数"_s;
    sheet.Comments = u"请认真作答。\r\n每题限时以题目为准。"_s;
    sheet.QuesCount = questions;
    sheet.Modified = true;
    for (int i = 0; i < questions; ++i) {
        TQ8ExamQuestion *q = sheet.Questions.Add();
        q->Qno = i + 1;
        // Every fifth question (i = 4, 9, 14, …) is fill-in and the rest are single choice, so 200
        // questions hold 40 fill-in ones.
        q->QuestionType = i % 5 == 4 ? QuestionType::FillIn : QuestionType::Single;
        q->Title = u"第%1题：下列各数中，哪一个是负数？请说明理由。"_s.arg(i + 1);
        q->CandidateA = u"3"_s;
        q->CandidateB = u"0"_s;
        q->CandidateC = u"-2"_s;
        q->CandidateD = u"1/2"_s;
        q->Answer = u"C"_s;
        q->CourseName = sheet.CourseName;
        q->Score = 5;
        q->TimeLimit = 30;
        q->Modified = true;
    }
}

// One activity in which every student answered every question.
void addActivity(TQ8ExamSheet &sheet, int students)
{
    TQ8ExamActivity *activity = sheet.Activities.Add();
    // The activity takes the sheet's Id as it is when this runs. In benchDatabase that is after
    // the sheet was saved.
    activity->SheetID = sheet.Id;
    activity->ClassID = kDemoClass;
    activity->Caption = u"七年级(1)班 随堂测试"_s;
    activity->TypeName = u"随堂测试"_s;
    activity->SetModified(true);
    for (int s = 0; s < students; ++s) {
        for (int i = 0; i < sheet.Questions.Count(); ++i) {
            TQ8ExamAnswer *answer = activity->Answers().Add();
            // Question ids are read from the sheet's questions, so the questions must already be
            // there; an empty sheet gets an activity with no answers.
            answer->QuestionId = sheet.Questions.Items(i)->Id;
            answer->StudentId = kFirstStudentId + s;
            // Roughly a third of the answers are wrong. Student 0 answers B to question 0 (wrong,
            // score 0) and C to question 1 (right, score 5). The defaults give 60 × 200 = 12000
            // answers.
            answer->Answer = (s + i) % 3 == 0 ? u"B"_s : u"C"_s;
            answer->IsRight = answer->Answer == u"C"_s;
            answer->Score = answer->IsRight ? 5 : 0;
            answer->FirstAnsTime = activity->CreateDate;
            answer->LastAnsTime = activity->CreateDate;
            answer->SetModified(true);
        }
    }
}

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Uses the steady clock, so changes to the wall clock do not skew a round. Everything inside work
// counts, including opening and closing files.
double timed(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return milliseconds(Clock::now() - start);
}

// Takes the values by copy, so sorting leaves the caller's vector in its order. Odd counts take
// the middle value; even counts average the two middle ones, e.g. {3,1,2,4} gives (2+3)/2 = 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The rate is count divided by the median in seconds, e.g. 12000 answers in a 40 ms median print
// as 300000 answers/s.
void report(const char *what, const std::vector<double> &times, int count, const char *unit = "answers")
{
    const double ms = median(times);
    std::printf("  %-32s median %9.1f ms  (min %9.1f, max %9.1f)  %10.0f %s/s\n", what, ms,
                *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                count / (ms / 1000.0), unit);
}

// Sums the answers of every activity, not just the first.
int answerCount(const TQ8ExamSheet &sheet)
{
    int count = 0;
    for (const TQ8ExamActivity &activity : sheet.Activities)
        count += activity.Answers().Count();
    return count;
}

// The sheet is built once and saved every round. Each save truncates the same file, and each load
// fills a fresh sheet, so nothing from an earlier round is counted twice.
void benchBinary(const Settings &settings, const SignedInTeacher &teacher)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"sheet.bin"_s);
    TQ8ExamSheet sheet(&teacher);
    fillSheet(sheet, settings.questions);
    addActivity(sheet, settings.students);
    const int answers = answerCount(sheet);
    std::vector<double> saves;
    std::vector<double> loads;
    for (int round = 0; round < settings.rounds; ++round) {
        saves.push_back(timed([&] {
            // UpdateFile is inside the timed block, so writing the bytes to disk counts in the
            // save time.
            TBinaryIniFile ini(file, QIODevice::WriteOnly | QIODevice::Truncate);
            sheet.SaveToIni(ini, kSection);
            ini.UpdateFile();
        }));
        TQ8ExamSheet loaded(&teacher);
        loads.push_back(timed([&] {
            TBinaryIniFile ini(file, QIODevice::ReadOnly);
            loaded.LoadFromIni(ini, kSection);
        }));
        // A mismatch throws LecternError, which main reports before exiting with 1.
        if (answerCount(loaded) != answers)
            throw LecternError(u"the loaded sheet lost answers"_s);
    }
    // The file size is read here, while the temporary directory still exists; it is removed when
    // the function returns.
    std::printf("Binary container (%d questions, %d answers, file of %lld bytes):\n", settings.questions, answers,
                QFileInfo(file).size());
    report("save", saves, answers);
    report("load", loads, answers);
}

// Logs on once for all rounds. Each round saves a new sheet twice: first the sheet and questions
// alone, then again with the activity added. It then loads the sheet by its id and rolls back.
void benchDatabase(const Settings &settings, const SignedInTeacher &teacher)
{
    UnattendedDialogs dialogs;
    TOracleSession session(dialogs);
    session.setLogonUsername(settings.user);
    session.setLogonPassword(settings.password);
    session.setLogonDatabase(settings.server);
    session.LogOn();

    std::vector<double> sheetSaves;
    std::vector<double> activitySaves;
    std::vector<double> loads;
    int answers = 0;
    for (int round = 0; round < settings.rounds; ++round) {
        TQ8OraDBIniFile db(session);
        TQ8ExamSheet sheet(&teacher);
        fillSheet(sheet, settings.questions);
        sheetSaves.push_back(timed([&] { sheet.SaveToDatabase(db, kSection); }));
        // The activity is run with the stored sheet: its answers name the stored questions.
        addActivity(sheet, settings.students);
        answers = answerCount(sheet);
        // The second save is timed separately, so its time covers the activity and answers added
        // since the first save.
        activitySaves.push_back(timed([&] { sheet.SaveToDatabase(db, kSection); }));
        TQ8ExamSheet loaded(&teacher);
        loads.push_back(timed([&] {
            // Opening the section and clearing the stack are inside the timed block, so the
            // query's fetch counts in the load time.
            db.OpenSection(TQ8ExamSheet::kDatabaseSection, u"sheets.load"_s, {u"sheetid"_s}, {sheet.Id});
            loaded.LoadFromIni(db, kSection);
            db.ClearStack();
        }));
        // The rollback comes before the check, so a round that throws still leaves the database
        // without the saved sheet.
        db.Rollback();
        if (answerCount(loaded) != answers || loaded.Questions.Count() != settings.questions)
            throw LecternError(u"the loaded sheet lost questions or answers"_s);
    }
    std::printf("Database through lectern-server at %s (%d questions, %d answers; rolled back):\n",
                qPrintable(settings.server), settings.questions, answers);
    // The sheet save's rate is counted in questions, since it writes no answers.
    report("save sheet and questions", sheetSaves, settings.questions, "questions");
    report("save activity and answers", activitySaves, answers);
    report("load sheet, questions, answers", loads, answers);
}

} // namespace

// Runs the binary container first, then the database unless --no-database is set. Either failure
// prints one line to stderr and exits with 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Settings settings = parseSettings(app);
    // Every sheet in both benches is made with this teacher.
    const SignedInTeacher teacher{kDemoTeacher, kDemoOrganisation, u"李明华"_s};
    try {
        benchBinary(settings, teacher);
        if (settings.database)
            benchDatabase(settings, teacher);
    } catch (const LecternError &error) {
        std::fprintf(stderr, "sheet_bench: %s\n", error.what());
        return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sheet_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
