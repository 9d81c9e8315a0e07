#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One answer or reply as the receiver reports it.
struct ReceiverReading
{
    QString podText;  // unsigned decimal; empty for a reply of the receiver itself
    QString dataText; // answer letters, "question:letters", or a reply's bytes as Latin-1

    friend bool operator==(const ReceiverReading &, const ReceiverReading &) = default;
};

// An input report of the receiver (the data bytes behind the report ID), decoded.
struct ReceiverInputReport
{
    enum class Kind {
        Idle,        // d[0] = 0xFF: nothing to report
        AnswerBatch, // d[0] = 0xB2: five answers of one pod, question d[1] and the four after it
        KeyPress,    // d[1] = 2: one key press of pod d[2]
        Reply,       // anything else: the receiver's own reply or status, all its bytes
        Malformed,   // too short for its kind: dropped
    };

    static constexpr int kAnswerBatchBytes = 8;
    static constexpr int kKeyPressBytes = 6;

    Kind kind = Kind::Malformed;
    QList<ReceiverReading> readings;

    static ReceiverInputReport decode(const QByteArray &data);
};

// The letters of a bit set: bit k is the letter 'A' + k, lowest bit first.
QString AnswerLetters(quint8 bits);
