// A pasted text of generated questions and its answer list parsed into a sheet: the time
// and the memory the parse takes beside the size of the text, for growing sizes, so that
// time and memory can be seen to grow in step with the text.
//
//   question_text_bench [--kib 128,512,1024]
#include "peak_memory.h"

#include "authoring/question_batch_input.h"
#include "model/exam_sheet.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>


using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Typed questions parsed into a sheet: time and memory against the text's size."_s);
    parser.addHelpOption();
    const QCommandLineOption sizes(u"kib"_s, u"Sizes of the pasted text (128,512,1024)."_s, u"list"_s,
                                   u"128,512,1024"_s);
    parser.addOption(sizes);
    parser.process(app);

    QTextStream out(stdout);
    for (const QString &size : parser.value(sizes).split(u',', Qt::SkipEmptyParts)) {
        const qsizetype characters = size.toLongLong() * 1024;
        QuestionBatchInput input;
        QRandomGenerator random(1);
        int count = 16;
        do {
            input.GenerateSample(count, random);
            count *= 2;
        } while (input.questions.size() < characters);
        TQ8ExamSheet sheet;
        const PeakMemory::Measure parse = PeakMemory::measure([&] { input.ParseInto(sheet); });
        const double textKib = double(input.questions.size() + input.answers.size()) / 1024;
        const long grown = parse.peakKib;
        out << QString::number(textKib, 'f', 0) << " K characters of text, " << sheet.Questions.Count()
            << " questions: " << QString::number(parse.ms, 'f', 1) << " ms, peak memory " << grown << " KiB above the start ("
            << QString::number(double(grown) / textKib, 'f', 1) << " KiB per K characters)\n";
        out.flush();
    }
    return 0;
}
