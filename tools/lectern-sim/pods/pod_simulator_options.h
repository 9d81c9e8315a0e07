#pragma once

#include <QString>
#include <QStringList>

// How the simulated class answers.
struct PodSimulatorOptions
{
    enum class Pattern {
        Fixed,  // every pod answers fixedAnswer
        Random, // one random letter A-D per pod and question
        Key,    // every pod answers right: key[question - 1]
    };

    QString serverName = QStringLiteral("lectern-receiver");
    int pods = 40;
    int firstPod = 1;
    int paceMs = 100; // between two reports; 0 sends a round at once
    Pattern pattern = Pattern::Random;
    QString fixedAnswer = QStringLiteral("A");
    QStringList key; // answer letters of questions 1, 2, ...
    int maxRetries = 0;       // each press carries a random retry count 0..maxRetries
    int duplicatePercent = 0; // chance that a press arrives twice
    bool compoundReceiver = true; // the receiver model with compound channels
    bool answerOnConfig = false;  // a configuration also starts a round (roll call)
    quint32 seed = 0;             // 0: a new seed every run
};
