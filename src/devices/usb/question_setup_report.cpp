/*
 * Fills the receiver report that opens a question: byte 0 stays the report ID 0, bytes 1 and 2
 * mark a question setup, bytes 3-5 carry number, mode bits and open count, and bytes 6-8 stay
 * zero.
 */
#include "devices/usb/question_setup_report.h"

#include "devices/usb/receiver_config_report.h"

namespace {

constexpr quint8 kMarker = 0xB1;
constexpr quint8 kQuestionSetupCommand = 0x01;

} // namespace

QByteArray BuildQuestionSetupReport(const QuestionSetup &setup)
{
    QByteArray report(kReceiverReportBytes, '\0');
    report[1] = char(kMarker);
    report[2] = char(kQuestionSetupCommand);
    // Only the low byte survives, e.g. number 300 is sent as 44.
    report[3] = char(quint8(setup.number & 0xFF));
    report[4] = char(setup.mode);
    report[5] = char(quint8(setup.openCount & 0xFF));
    return report;
}
