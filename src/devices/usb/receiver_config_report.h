#pragma once

#include <QByteArray>
#include <QString>

// Every report written to the receiver: the report ID 0x00 and eight data bytes.
constexpr int kReceiverReportBytes = 9;

// The receiver with this HID version takes compound channels; older ones one channel 1-62.
constexpr quint16 kCompoundReceiverVersion = 0x0101;

enum class ReceiverModel { Older, CompoundCapable };

// The configuration report for the class's channel and radio address. An empty channel,
// "0", or an address that is not a non-zero integer gives the model's default
// configuration. Throws LecternError with the teacher's text for a channel the model
// cannot take.
QByteArray BuildConfigReport(ReceiverModel model, const QString &channel, const QString &address, qint32 answerMode,
                             quint32 configTail);
