/*
 * Parses typed or pasted exam text into questions and keys. ParseQuestionText cuts the question
 * text at question numbers with splitNumbered and adds one question per piece. ParseText then
 * splits each piece at option markers into stem, options A–F and key; a failing piece records its
 * error and parsing goes on. The answer text is cut at answer numbers and applied by number; when
 * no number matches, it is read as a run of letters applied in list order. SetAnswerText splits
 * each key according to the tags of the options text.
 */
#include "model/question_text.h"

#include "core/gbk.h"
#include "core/lectern_error.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/question_type.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace QuestionText {

QString questionNumberPattern()
{
    // The leading "\n" limits matches to line starts; ParseQuestionText puts "\r\n" in front of
    // the text so a number on the first line matches too.
    return QStringLiteral(R"(\n(\s*|\t*|　*)?(\d+)(\.|．|　|、| ){1})");
}

QString answerNumberPattern()
{
    return QStringLiteral(R"((\s*|\t*|　*)?(\d+)(\.|．|　|、| ){1})");
}

QString optionMarkerPattern()
{
    return QStringLiteral(R"((\s|\t|\(|（|　|。|；|，|\.|．){1}([ABCDEF]|答案|Ａ|Ｂ|Ｃ|Ｄ|Ｅ|Ｆ){1}(:|\.|．|\)|）| |：|、|　){1})");
}

QString trimControls(const QString &text)
{
    // Codes up to 32 cover the ASCII controls and the space; the full-width blank, U+3000, is
    // above them.
    const auto isControl = [](QChar c) { return c.unicode() <= 32; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isControl(text.at(begin)))
        ++begin;
    while (end > begin && isControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString trimLines(const QString &text)
{
    QString trimmed;
    trimmed.reserve(text.size());
    qsizetype start = 0;
    for (;;) {
        const qsizetype lineFeed = text.indexOf(u'\n', start);
        const qsizetype end = lineFeed < 0 ? text.size() : lineFeed;
        QStringView line = QStringView(text).mid(start, end - start);
        // A "\r" before the "\n" is taken off before trimming and written back with the break, so
        // each line keeps its own line-end form.
        const bool carriageReturn = line.endsWith(u'\r');
        if (carriageReturn)
            line.chop(1);
        trimmed += trimControls(line.toString());
        if (lineFeed < 0)
            return trimmed;
        trimmed += carriageReturn ? u"\r\n"_s : u"\n"_s;
        start = lineFeed + 1;
    }
}

NumberedText splitNumbered(const QString &text, const QString &pattern)
{
    const QRegularExpression expression(pattern);
    if (!expression.isValid())
        throw LecternError(u"题号的格式（正则表达式）无效：%1（%2）"_s.arg(pattern, expression.errorString()));
    if (expression.captureCount() < 2)
        throw LecternError(u"题号的格式（正则表达式）无效：%1（题号必须在第2组括号中）"_s.arg(pattern));
    NumberedText result;
    qsizetype previousEnd = 0;
    int previousNumber = 0;
    QRegularExpressionMatchIterator matches = expression.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedLength(0) == 0)
            throw LecternError(u"题号的格式（正则表达式）无效：%1（不能与空的内容匹配）"_s.arg(pattern));
        // Example: for "\r\n1. foo\r\n2. bar" the text before the first match is only "\r" and is
        // dropped, "foo" gets number 1, and the rest "bar" gets 2.
        const QString piece = trimControls(text.mid(previousEnd, match.capturedStart(0) - previousEnd));
        if (!piece.isEmpty())
            result.pieces.append({previousNumber, piece});
        bool valid = false;
        const int number = match.captured(2).toInt(&valid);
        // A group 2 that does not read as an int, such as letters from a typed pattern or a number
        // too long for int, counts as 0.
        previousNumber = valid ? number : 0;
        result.numbered = result.numbered || previousNumber > 0;
        result.matched = true;
        previousEnd = match.capturedEnd(0);
    }
    result.rest = {previousNumber, trimControls(text.mid(previousEnd))};
    return result;
}

} // namespace QuestionText

using namespace QuestionText;

namespace {

const QString kErrorEnd = u"\r\n\r\n"_s;

// A message that repeats for every offending character of a long pasted text is written a
// few times and then counted, and it quotes the text only as far as a reader needs, so
// that the messages cannot grow with the square of the text.
constexpr int kRepeatedMessages = 5;
constexpr qsizetype kQuotedCharacters = 100;

QString quoted(const QString &text)
{
    // A 250-character text is quoted as its first 100 characters followed by "……".
    return text.size() <= kQuotedCharacters ? text : text.left(kQuotedCharacters) + u"……"_s;
}

bool isOptionLetter(QChar c)
{
    return c >= u'A' && c <= u'F';
}

// The label of an option marker as found; full-width letters read as their ASCII forms.
QString normalisedLabel(const QString &label)
{
    if (label.size() == 1 && label.at(0) >= u'Ａ' && label.at(0) <= u'Ｆ')
        return QString(QChar(u'A' + (label.at(0).unicode() - u'Ａ')));
    return label;
}

bool startsWithOptionA(const QString &text)
{
    static const QString terminators = u":.) ：．）、　"_s;
    // The marker pattern needs a delimiter before the label, so a text that starts with "A." gets
    // a space in front; otherwise its first option would not be found.
    return text.size() >= 2 && text.at(0) == u'A' && terminators.contains(text.at(1));
}

const QString kAnswerLabel = u"答案"_s;
// State 0 to 5 means the next piece fills the stem or option state; state 6 means it fills F.
// kAnswerState means it is the key, and after kFinishedState nothing more may follow.
constexpr int kAnswerState = 99;
constexpr int kFinishedState = 999;

// Each numbered piece goes to the first question with its number.
void applyNumberedAnswers(TQ8ExamQuestionList &questions, const NumberedText &answers, const QString &options,
                          QString &errors)
{
    QList<NumberedPiece> pieces = answers.pieces;
    if (!answers.rest.text.isEmpty())
        pieces.append(answers.rest);
    // A piece numbered 0, such as text before the first answer number, goes to a question numbered
    // 0 if there is one; otherwise it is reported.
    QHash<int, TQ8ExamQuestion *> firstByNumber;
    for (TQ8ExamQuestion &question : questions)
        if (!firstByNumber.contains(question.Qno))
            firstByNumber.insert(question.Qno, &question);
    for (const NumberedPiece &piece : pieces) {
        if (TQ8ExamQuestion *question = firstByNumber.value(piece.number))
            question->SetAnswerText(piece.text, options);
        else
            errors += u"读取答案出错，未找到对应的题目："_s + QString::number(piece.number) + u"."_s + piece.text
                      + kErrorEnd;
    }
}

// The k-th letter goes to the k-th question of the list; "X" leaves that question without a key.
void applyAnswerLetters(TQ8ExamQuestionList &questions, const QString &work, const QString &options, QString &errors)
{
    // Characters other than the letters, blanks and line breaks are reported once per GBK
    // byte; the bytes of the full-width blank are accepted wherever they stand.
    static const QString answerLetters = u"ABCDEFX"_s;
    static const QString blanks = u" \r\n\t　"_s;
    constexpr char kFullWidthBlankByte = char(0xA1);
    int offendingBytes = 0;
    QString letters;
    for (qsizetype i = 0; i < work.size(); ++i) {
        const QChar c = work.at(i);
        if (answerLetters.contains(c))
            letters += c;
        if (answerLetters.contains(c) || blanks.contains(c))
            continue;
        // A surrogate pair is encoded as one character, so it is counted once, by its own bytes.
        const qsizetype length = c.isHighSurrogate() && i + 1 < work.size() ? 2 : 1;
        for (const char byte : Gbk::encode(work.mid(i, length)))
            offendingBytes += byte == kFullWidthBlankByte ? 0 : 1;
        i += length - 1;
    }
    const QString unrecognised = u"读取答案出错，无法识别的格式："_s + quoted(work) + kErrorEnd;
    // For example, 8 offending bytes give 5 full messages and one that counts the other 3.
    for (int n = 0; n < std::min(offendingBytes, kRepeatedMessages); ++n)
        errors += unrecognised;
    if (offendingBytes > kRepeatedMessages)
        errors += u"读取答案出错，另有%1处无法识别的格式。"_s.arg(offendingBytes - kRepeatedMessages) + kErrorEnd;

    const int questionCount = questions.Count();
    // Surplus letters are not applied, and when there are fewer letters than questions the later
    // questions keep their keys.
    for (int k = 1; k <= std::min<int>(int(letters.size()), questionCount); ++k) {
        TQ8ExamQuestion *question = questions.Items(k - 1);
        if (letters.at(k - 1) == u'X')
            question->Answer.clear();
        else
            question->SetAnswerText(letters.at(k - 1), options);
    }
    const int extra = int(letters.size()) - questionCount;
    // For example, 13 letters for 10 questions report answers 11, 12 and 13.
    for (int k = questionCount + 1; k <= questionCount + std::min(extra, kRepeatedMessages); ++k)
        errors += u"读取答案出错，答案个数比题目数(%1)多：第%2个答案 "_s.arg(questionCount).arg(k) + quoted(work)
                  + kErrorEnd;
    if (extra > kRepeatedMessages)
        errors += u"读取答案出错，另有%1个答案多于题目。"_s.arg(extra - kRepeatedMessages) + kErrorEnd;
}

} // namespace

void TQ8ExamQuestion::ParseText(const QString &text, const QString &options)
{
    QString *const candidates[] = {&CandidateA, &CandidateB, &CandidateC, &CandidateD, &CandidateE, &CandidateF};
    const auto clearOptions = [&] {
        for (QString *option : candidates)
            option->clear();
    };
    clearOptions();
    Title = text;
    const QString work = startsWithOptionA(text) ? u" "_s + text : text;

    // The pieces between option markers fill the stem, the options A to F in order, and
    // after an "答案" marker the key.
    int state = 0;
    const auto step = [&](const QString &piece, const QString &label) {
        const bool answerMarker = label == kAnswerLabel;
        // "答案" ends the current piece just as the end of the text does, so that piece fills
        // whatever comes next. A second "答案" keeps its label, which no state accepts.
        const QString ending = answerMarker && state < kAnswerState ? QString() : normalisedLabel(label);
        QString *target = nullptr;
        int next = 0;
        // Trace of "题干 A.x B.y": " A." ends "题干" at state 0 and fills Title; " B." ends "x" at
        // state 1 and fills CandidateA; the end of the text leaves "y" at state 2, which fills
        // CandidateB. A label out of order, such as C at state 1, throws.
        if (state <= 5 && (ending.isEmpty() || ending == QString(QChar(u'A' + state)))) {
            target = state == 0 ? &Title : candidates[state - 1];
            next = state + 1;
        } else if ((state == 6 || state == kAnswerState) && ending.isEmpty()) {
            target = state == 6 ? &CandidateF : &Answer;
            next = state == 6 ? kAnswerState : kFinishedState;
        } else {
            throw LecternError(u"无法识别的内容（题号后必须有点号或空格，备选答案项ABCD必须按照顺序，必须是大写，"
                               "不能与文字挨着）："_s
                               + piece + u" "_s + label);
        }
        *target = piece;
        // After "答案" the state becomes kAnswerState whatever next says, so the following piece
        // becomes the key.
        state = answerMarker ? kAnswerState : next;
    };

    static const QRegularExpression marker(optionMarkerPattern());
    try {
        qsizetype previousEnd = 0;
        QRegularExpressionMatchIterator matches = marker.globalMatch(work);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            step(trimControls(work.mid(previousEnd, match.capturedStart(0) - previousEnd)), match.captured(2));
            previousEnd = match.capturedEnd(0);
        }
        step(trimControls(work.mid(previousEnd)), QString());
    } catch (const LecternError &error) {
        // On failure the whole text becomes the stem and the option count is set to the type's
        // usual value. The error is then thrown again with the question number and the text.
        clearOptions();
        Title = trimControls(work);
        Bak_Answer_Num = QuestionType == QuestionType::TrueFalse ? 2 : QuestionType::kDefaultOptionCount;
        throw LecternError(u"识别内容出错："_s + error.text() + u"\r\n"_s + QString::number(Qno) + u". "_s + work);
    }

    if (QuestionType == QuestionType::TrueFalse) {
        Bak_Answer_Num = 2;
    } else {
        Bak_Answer_Num = 0;
        // Only leading options count: with A and B filled, C empty and D filled, the count is 2.
        while (Bak_Answer_Num < 6 && !candidates[Bak_Answer_Num]->isEmpty())
            ++Bak_Answer_Num;
    }
    // Without the tag only the option count and any key found survive; the options are cleared and
    // the whole text is the stem.
    if (!options.contains(kKeepCandidates)) {
        clearOptions();
        Title = trimControls(work);
    }
}

void TQ8ExamQuestion::SetAnswerText(const QString &text, const QString &options)
{
    if (options.contains(kSingleSelect)) {
        const QString answer = trimControls(text);
        // "B 因为…" gives Answer "B" and AnswerContent "因为…"; a lone "B" is one byte and becomes the
        // whole key. When nothing follows the key, AnswerContent keeps its earlier value.
        if (Gbk::byteLength(answer) > 1 && isOptionLetter(answer.at(0))) {
            Answer = answer.left(1);
            AnswerContent = trimControls(answer.mid(1));
        } else {
            Answer = answer;
        }
    } else if (options.contains(kMultiSelect)) {
        const QString answer = trimControls(text);
        qsizetype letters = 0;
        // "ACD理由" gives Answer "ACD" and AnswerContent "理由".
        while (letters < answer.size() && isOptionLetter(answer.at(letters)))
            ++letters;
        Answer = answer.left(letters);
        if (letters < answer.size())
            AnswerContent = trimControls(answer.mid(letters));
    } else {
        // Without a tag the text is stored untrimmed.
        Answer = text;
    }
}

void TQ8ExamSheet::ParseQuestionText(const QString &questionText, const QString &answerText,
                                     const QString &questionPattern, const QString &answerPattern,
                                     const QString &options, QString &errors)
{
    errors.clear();
    // A pattern made only of blanks falls back to the default.
    const NumberedText questions = splitNumbered(
        u"\r\n"_s + questionText,
        trimControls(questionPattern).isEmpty() ? questionNumberPattern() : questionPattern);
    const auto addQuestion = [&](const NumberedPiece &piece) {
        TQ8ExamQuestion *question = Questions.Add();
        question->Qno = piece.number;
        try {
            question->ParseText(piece.text, options);
        } catch (const LecternError &error) {
            errors += error.text() + kErrorEnd;
        }
    };
    for (const NumberedPiece &piece : questions.pieces)
        addQuestion(piece);
    // Text after the last match, when no match had a number above 0, stops the whole parse, after
    // any earlier pieces were already added as questions.
    if (!questions.rest.text.isEmpty()) {
        if (!questions.numbered)
            throw LecternError(u"请在每个题目前输入题号。"_s);
        addQuestion(questions.rest);
    }

    if (answerText.isEmpty())
        return;
    if (Questions.Count() == 0) {
        errors += u"没有找到题目信息，请输入题目内容"_s + kErrorEnd;
        return;
    }
    // The same prefixed text feeds the letter mode, where the leading "\r\n" counts as blanks.
    const QString work = u"\r\n"_s + answerText;
    const NumberedText answers =
        splitNumbered(work, trimControls(answerPattern).isEmpty() ? answerNumberPattern() : answerPattern);
    // A pattern that matched only without numbers still takes the numbered route, with every piece
    // numbered 0.
    if (answers.matched)
        applyNumberedAnswers(Questions, answers, options, errors);
    else
        applyAnswerLetters(Questions, work, options, errors);
}

