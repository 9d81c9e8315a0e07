// A full teacher's offline data file saved and loaded, beside its physical reference: the
// same number of bytes encrypted with AES-256-ECB by OpenSSL and written to a file, then
// read and decrypted. Peak memory is the kernel's high-water mark during each step.
//
//   datafile_bench [--sheets 100] [--questions 50] [--activities 20] [--students 60] [--answers 50]
//                  [--rounds 3]
#include "peak_memory.h"

#include "core/clock.h"
#include "model/exam_activity.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/signed_in_teacher.h"
#include "userdata/q8_user.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <openssl/evp.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The shape of the generated workload: sheet count, questions per sheet, activity count, students
// per activity and answers per student, as read by fill.
struct Size
{
    int sheets;
    int questions;
    int activities;
    int students;
    int answers;
};

// Builds the same data on every call because the generator is seeded with 1. Every question has
// answer B. With the defaults, 100 sheets × 50 questions make 5000 questions, and 20 activities ×
// 60 students × 50 answers make 60000 answers.
void fill(TQ8User &user, const Size &size)
{
    user.Id = 1001;
    user.UserName = u"teacher"_s;
    user.RealName = u"李明华"_s;
    QRandomGenerator random(1);
    for (int s = 0; s < size.sheets; ++s) {
        TQ8ExamSheet *sheet = user.Sheets().Add();
        sheet->Id = s + 1;
        sheet->Title = u"第%1套练习"_s.arg(s + 1);
        for (int q = 0; q < size.questions; ++q) {
            TQ8ExamQuestion *question = sheet->Questions.Add();
            question->Qno = q + 1;
            question->Title = u"第%1题：下列各数中，哪个是负数？请说明理由。"_s.arg(q + 1);
            question->CandidateA = u"3"_s;
            question->CandidateB = u"-2"_s;
            question->CandidateC = u"0"_s;
            question->CandidateD = u"1/2"_s;
            question->Answer = u"B"_s;
        }
    }
    // The activities with their answers go to the first sheets, one each.
    for (int a = 0; a < size.activities; ++a) {
        // With more activities than sheets the activities wrap around; for example, 5 activities
        // over 3 sheets go to sheets 0, 1, 2, 0, 1. main clamps size.sheets to at least 1, so the
        // modulo never divides by zero.
        TQ8ExamSheet *sheet = user.Sheets().Items(a % size.sheets);
        TQ8ExamActivity *activity = sheet->Activities.Add();
        activity->Id = a + 1;
        activity->TypeName = u"随堂测试"_s;
        for (int st = 0; st < size.students; ++st) {
            for (int q = 0; q < size.answers; ++q) {
                TQ8ExamAnswer *answer = activity->Answers().Add();
                answer->QuestionId = q + 1;
                answer->StudentId = 100101 + st;
                answer->ActiveTestId = activity->Id;
                // bounded(4) yields 0 to 3, so the answer is one of A to D. Only B counts as
                // right, with score 10; the other answers score 0.
                answer->Answer = QString(QChar(u'A' + random.bounded(4)));
                answer->IsRight = answer->Answer == u"B"_s;
                answer->Score = answer->IsRight ? 10 : 0;
            }
        }
    }
}

// AES-256-ECB over whole blocks with OpenSSL alone: the work the data file cannot avoid.
QByteArray aesEcb(const QByteArray &input, bool encrypt)
{
    const unsigned char key[32] = {};
    // The 16 spare bytes leave room for one extra block beyond the input.
    QByteArray output(input.size() + 16, '\0');
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(context, EVP_aes_256_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0);
    // With padding off and only whole blocks passed in, the update call yields all the output, so
    // no final call is needed.
    EVP_CIPHER_CTX_set_padding(context, 0);
    int length = 0;
    // Only whole 16-byte blocks are processed: a 100-byte input gives 96 bytes of output, and the
    // 4-byte tail is dropped.
    EVP_CipherUpdate(context, reinterpret_cast<unsigned char *>(output.data()), &length,
                     reinterpret_cast<const unsigned char *>(input.constData()), int(input.size() / 16 * 16));
    EVP_CIPHER_CTX_free(context);
    output.truncate(length);
    return output;
}

// The reference: the bytes encrypted and written, then read and decrypted.
void encryptAndWrite(const QByteArray &plain, const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(aesEcb(plain, true));
    // Flushing inside the measured lambda counts the hand-over to the operating system in the
    // time. The file closes when it goes out of scope, which is still inside the lambda.
    file.flush();
}

void readAndDecrypt(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // The decrypted bytes are discarded; only the time and memory of reading and decrypting are
    // measured.
    aesEcb(file.readAll(), false);
}

// Takes the vector by value so that sorting leaves the caller's order alone. For an even count the
// upper middle is returned: [1, 2, 3, 4] gives 3. The vector must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    SystemClock::keepLocalTimeZone();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"A teacher's offline data file saved and loaded, against encrypting and "
                                     "writing the same bytes."_s);
    parser.addHelpOption();
    const QCommandLineOption sheets(u"sheets"_s, u"Sheets (100)."_s, u"n"_s, u"100"_s);
    const QCommandLineOption questions(u"questions"_s, u"Questions a sheet (50)."_s, u"n"_s, u"50"_s);
    const QCommandLineOption activities(u"activities"_s, u"Activities (20)."_s, u"n"_s, u"20"_s);
    const QCommandLineOption students(u"students"_s, u"Students an activity (60)."_s, u"n"_s, u"60"_s);
    const QCommandLineOption answers(u"answers"_s, u"Answers a student (50)."_s, u"n"_s, u"50"_s);
    const QCommandLineOption rounds(u"rounds"_s, u"Rounds; the median is shown (3)."_s, u"n"_s, u"3"_s);
    parser.addOptions({sheets, questions, activities, students, answers, rounds});
    parser.process(app);
    // Only the sheet count is clamped, because fill takes the activity index modulo it. The other
    // counts may be 0 or negative, which only makes their loops run zero times.
    const Size size{std::max(1, parser.value(sheets).toInt()), parser.value(questions).toInt(),
                    parser.value(activities).toInt(), parser.value(students).toInt(), parser.value(answers).toInt()};

    // The directory, holding the data file and reference.bin, is removed with its contents when
    // main returns.
    QTemporaryDir folder;
    const SignedInTeacher teacher{1001, 100, u"李明华"_s};
    TQ8User user(&teacher);
    fill(user, size);
    user.SetFileAccess({}, u"lectern"_s, true);

    std::vector<double> saves, loads, writes, reads;
    long savePeak = 0, loadPeak = 0;
    qint64 bytes = 0;
    // At least one round always runs, so median never gets an empty vector.
    for (int round = 0; round < std::max(1, parser.value(rounds).toInt()); ++round) {
        const PeakMemory::Measure save = PeakMemory::measure([&] { user.SaveToFile(folder.path()); });
        // The saved file's size sets how many bytes the reference encrypts and writes, so both
        // paths handle about the same volume.
        bytes = QFileInfo(user.DataFilePath(folder.path())).size();
        TQ8User loaded(&teacher);
        loaded.UserName = user.UserName;
        // The loader gets the saver's user name and the same file access arguments before it
        // loads.
        loaded.SetFileAccess({}, u"lectern"_s, true);
        const PeakMemory::Measure load = PeakMemory::measure([&] { loaded.LoadFromFile(folder.path()); });
        const QByteArray plain(bytes, 'x');
        const QString reference = folder.filePath(u"reference.bin"_s);
        writes.push_back(PeakMemory::measure([&] { encryptAndWrite(plain, reference); }).ms);
        reads.push_back(PeakMemory::measure([&] { readAndDecrypt(reference); }).ms);
        saves.push_back(save.ms);
        loads.push_back(load.ms);
        // Peaks are the maximum over all rounds, while times are medians.
        savePeak = std::max(savePeak, save.peakKib);
        loadPeak = std::max(loadPeak, load.peakKib);
    }

    QTextStream out(stdout);
    // Sizes print in MiB as bytes / 1048576. Peaks use integer division of KiB by 1024, so 1500
    // KiB prints as +1 MiB. Each ratio divides the median of the data-file step by the median of
    // its reference.
    out << size.sheets << " sheets × " << size.questions << " questions, " << size.activities << " activities × "
        << size.students << " students × " << size.answers << " answers: a file of "
        << QString::number(double(bytes) / 1048576.0, 'f', 1) << " MiB (median of " << saves.size() << " rounds)\n"
        << "  save " << QString::number(median(saves), 'f', 0) << " ms, peak memory +" << savePeak / 1024
        << " MiB; encrypting and writing the same bytes " << QString::number(median(writes), 'f', 0)
        << " ms; ratio " << QString::number(median(saves) / median(writes), 'f', 1) << " (target at most 3)\n"
        << "  load " << QString::number(median(loads), 'f', 0) << " ms, peak memory +" << loadPeak / 1024
        << " MiB; reading and decrypting the same bytes " << QString::number(median(reads), 'f', 0)
        << " ms; ratio " << QString::number(median(loads) / median(reads), 'f', 1) << " (target at most 3)\n";
    return 0;
}
