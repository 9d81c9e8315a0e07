#pragma once

#include <QByteArray>

// What the receiver is told before pods answer: which question (or set of questions) is
// open and how answers are taken.
struct QuestionSetup
{
    enum ModeBit : quint8 {
        kSeveralLetters = 0x01,   // an answer may hold several letters
        kSeveralQuestions = 0x02, // several questions are open at once
        kCollectStored = 0x08,    // collect what the pods stored under the paper number
    };

    // One question at a time: its position in the sheet + 1. Several at once: the device
    // activity number (21-255) or the paper number to collect. Only the low byte is sent.
    int number = 0;
    quint8 mode = 0;
    // Questions open at once, 0 for one at a time. Only the low byte is sent.
    int openCount = 0;
};

// The nine bytes of the question setup report, report ID first.
QByteArray BuildQuestionSetupReport(const QuestionSetup &setup);
