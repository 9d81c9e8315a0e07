#pragma once

#include <QString>

// What a save of activities and answers reports to the rest of the program: the messages
// that sign-in and synchronisation show after a save, the number of answers uploaded, and
// whether the offline data file is being written (then every answer counts as stored).
// Shared by the user-interface and synchronisation threads.
namespace AnswerUploadReport {

// Appends text and "\r\n" to the message text.
void appendMessage(const QString &text);
QString messageText();
// Answers the message text and empties it.
QString takeMessageText();

void countUploadedAnswer();
int uploadedAnswers();
void resetUploadedAnswers();
// Back to an earlier count: the save that counted since failed and was rolled back.
void restoreUploadedAnswers(int count);

void setOfflineSaveInProgress(bool on);
bool offlineSaveInProgress();

// Sets the flag for its lifetime: the offline save around its write and ClearModified(false).
class OfflineSaveScope
{
public:
    OfflineSaveScope() { setOfflineSaveInProgress(true); }
    ~OfflineSaveScope() { setOfflineSaveInProgress(false); }
    OfflineSaveScope(const OfflineSaveScope &) = delete;
    OfflineSaveScope &operator=(const OfflineSaveScope &) = delete;
};

} // namespace AnswerUploadReport
