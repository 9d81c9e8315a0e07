#pragma once

#include "core/local_settings.h"

#include <QString>

class Dialogs;
class LocalSettings;
class QRandomGenerator;
class TQ8ExamSheet;

// The batch input of questions: the question text and the answer list a teacher types or
// pastes, turned into questions of a sheet. The window TfrmQ8CQuesBatchInput shows it;
// this class holds everything it decides.
class QuestionBatchInput
{
public:
    static const QString kHelpText;
    static const QString kExampleQuestions;
    static const QString kExampleAnswers;

    QString questions;
    QString answers;
    bool autoTrim = true;
    QString questionPattern; // empty: the default question numbers
    BatchInputFont font;

    // Parses into sheet as typed, every line trimmed first when autoTrim is set. Throws
    // LecternError for text without question numbers or an unusable pattern; the problems
    // it collects on the way are dropped.
    void ParseInto(TQ8ExamSheet &sheet) const;
    // Parses into a scratch sheet and appends copies of its questions to a design sheet,
    // each with its page content; marks both modified. Answers the number added.
    int AppendTo(TQ8ExamSheet &designSheet) const;

    // The input differs from the examples (and is not empty).
    bool InputChanged() const;
    // "示范例子": asks before replacing changed input, then fills in the examples, or with
    // shiftHeld generates sample questions in a number the teacher gives; explains the
    // format when nothing had been typed.
    void ShowExamples(Dialogs &dialogs, bool shiftHeld, QRandomGenerator &random);
    void GenerateSample(int count, QRandomGenerator &random);

    // The sample font from the settings file, only when that file exists; the window
    // never creates it.
    void LoadFont(LocalSettings &settings);
    void SaveFont(LocalSettings &settings) const;
};
