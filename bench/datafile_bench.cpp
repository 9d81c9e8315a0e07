// A full teacher's offline data file saved and loaded, beside its physical reference: the
// same number of bytes encrypted with AES-256-ECB by OpenSSL and written to a file, then
// read and decrypted. Peak memory is the kernel's high-water mark during each step.
//
//   datafile_bench [--sheets 100] [--questions 50] [--activities 20] [--students 60] [--answers 50]
//                  [--rounds 3]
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
#include <QElapsedTimer>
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

long statusKib(const QByteArray &field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLong();
    return 0;
}

struct Measure
{
    double ms = 0;
    long peakKib = 0; // above the resident memory at the start
};

// Runs the step with the kernel's peak resident memory started afresh.
Measure measure(const std::function<void()> &step)
{
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    clearRefs.close();
    const long before = statusKib("VmRSS");
    QElapsedTimer timer;
    timer.start();
    step();
    return {double(timer.nsecsElapsed()) / 1e6, statusKib("VmHWM") - before};
}

struct Size
{
    int sheets;
    int questions;
    int activities;
    int students;
    int answers;
};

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
                answer->Answer = QString(QChar(u'A' + random.bounded(4)));
                answer->IsRight = answer->Answer == u"B"_s;
                answer->Score = answer->IsRight ? 10 : 0;
            }
        }
    }
}

// The reference: bytes encrypted with AES-256-ECB and written, then read and decrypted.
void encryptAndWrite(const QByteArray &plain, const QString &path)
{
    const unsigned char key[32] = {};
    QByteArray encrypted(plain.size() + 16, '\0');
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_256_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(context, 0);
    int length = 0;
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(encrypted.data()), &length,
                      reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size() / 16 * 16));
    EVP_CIPHER_CTX_free(context);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(encrypted.constData(), length);
    file.flush();
    file.close();
}

void readAndDecrypt(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray encrypted = file.readAll();
    const unsigned char key[32] = {};
    QByteArray plain(encrypted.size() + 16, '\0');
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(context, EVP_aes_256_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(context, 0);
    int length = 0;
    EVP_DecryptUpdate(context, reinterpret_cast<unsigned char *>(plain.data()), &length,
                      reinterpret_cast<const unsigned char *>(encrypted.constData()), int(encrypted.size()));
    EVP_CIPHER_CTX_free(context);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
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
    const Size size{std::max(1, parser.value(sheets).toInt()), parser.value(questions).toInt(),
                    parser.value(activities).toInt(), parser.value(students).toInt(), parser.value(answers).toInt()};

    QTemporaryDir folder;
    const SignedInTeacher teacher{1001, 100, u"李明华"_s};
    TQ8User user(&teacher);
    fill(user, size);
    user.SetFileAccess({}, u"lectern"_s, true);

    std::vector<double> saves, loads, writes, reads;
    long savePeak = 0, loadPeak = 0;
    qint64 bytes = 0;
    for (int round = 0; round < std::max(1, parser.value(rounds).toInt()); ++round) {
        const Measure save = measure([&] { user.SaveToFile(folder.path()); });
        bytes = QFileInfo(user.DataFilePath(folder.path())).size();
        TQ8User loaded(&teacher);
        loaded.UserName = user.UserName;
        loaded.SetFileAccess({}, u"lectern"_s, true);
        const Measure load = measure([&] { loaded.LoadFromFile(folder.path()); });
        const QByteArray plain(bytes, 'x');
        const QString reference = folder.filePath(u"reference.bin"_s);
        writes.push_back(measure([&] { encryptAndWrite(plain, reference); }).ms);
        reads.push_back(measure([&] { readAndDecrypt(reference); }).ms);
        saves.push_back(save.ms);
        loads.push_back(load.ms);
        savePeak = std::max(savePeak, save.peakKib);
        loadPeak = std::max(loadPeak, load.peakKib);
    }

    QTextStream out(stdout);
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
