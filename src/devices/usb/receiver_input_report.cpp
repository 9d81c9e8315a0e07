/*
 * Decodes a receiver input report by its marker bytes into readings of pod number and answer text;
 * AnswerLetters turns one answer byte's bit set into letters. A report matching no marker becomes
 * a Reply carrying all its bytes, and one too short for its kind stays Malformed with no readings.
 */
#include "devices/usb/receiver_input_report.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr quint8 kIdleMarker = 0xFF;
constexpr quint8 kAnswerBatchMarker = 0xB2;
constexpr quint8 kKeyPressMarker = 2;
constexpr int kBatchFirstAnswer = 3;
constexpr int kBatchLastAnswer = 7;
constexpr int kBitsPerByte = 8;

QString answerText(int question, quint8 letters)
{
    // Question 0 gives the letters alone; bits 0x05 for question 3 give "3:AC".
    return question == 0 ? AnswerLetters(letters) : QString::number(question) + u':' + AnswerLetters(letters);
}

} // namespace

QString AnswerLetters(quint8 bits)
{
    QString letters;
    for (int bit = 0; bit < kBitsPerByte; ++bit) {
        if (bits & 1 << bit)
            letters.append(QChar(u'A' + bit));
    }
    return letters;
}

ReceiverInputReport ReceiverInputReport::decode(const QByteArray &data)
{
    ReceiverInputReport report;
    // No bounds check here: every use below follows a size check that covers it.
    const auto byte = [&data](int at) { return quint8(data[at]); };
    if (data.isEmpty())
        return report;
    if (byte(0) == kIdleMarker) {
        report.kind = Kind::Idle;
    } else if (byte(0) == kAnswerBatchMarker) {
        if (data.size() < kAnswerBatchBytes)
            return report;
        report.kind = Kind::AnswerBatch;
        const QString pod = QString::number(byte(2));
        // Byte 1 is the first question and bytes 3-7 answer it and the four after it, e.g. byte 1
        // = 10 gives questions 10 to 14.
        for (int at = kBatchFirstAnswer; at <= kBatchLastAnswer; ++at)
            report.readings.append({pod, answerText(byte(1) + at - kBatchFirstAnswer, byte(at))});
    } else if (data.size() > 1 && byte(1) == kKeyPressMarker) {
        if (data.size() < kKeyPressBytes)
            return report;
        report.kind = Kind::KeyPress;
        // The pod is byte 2, the letters byte 4 and the question byte 5.
        report.readings.append({QString::number(byte(2)), answerText(byte(5), byte(4))});
    } else {
        report.kind = Kind::Reply;
        // fromLatin1 maps each byte to one character, so any byte sequence converts.
        report.readings.append({QString(), QString::fromLatin1(data)});
    }
    return report;
}
