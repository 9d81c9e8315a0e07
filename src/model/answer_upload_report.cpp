/*
 * Holds save status for the whole process: a mutex-guarded message text and two atomics, the
 * uploaded-answer counter and the offline-save flag. The counter and flag need no lock, because
 * each access is a single atomic operation.
 */
#include "model/answer_upload_report.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace AnswerUploadReport {

namespace {

struct Messages
{
    QMutex mutex;
    QString text;
};

Messages &messages()
{
    static Messages m;
    return m;
}

std::atomic_int s_uploadedAnswers = 0;
std::atomic_bool s_offlineSaveInProgress = false;

} // namespace

void appendMessage(const QString &text)
{
    QMutexLocker lock(&messages().mutex);
    messages().text += text + u"\r\n"_s;
}

QString messageText()
{
    QMutexLocker lock(&messages().mutex);
    return messages().text;
}

QString takeMessageText()
{
    QMutexLocker lock(&messages().mutex);
    // The read and the clear happen under one lock, so a message appended at the same time ends up
    // either in the returned text or in the next one.
    return std::exchange(messages().text, QString());
}

void countUploadedAnswer()
{
    ++s_uploadedAnswers;
}

int uploadedAnswers()
{
    return s_uploadedAnswers;
}

void resetUploadedAnswers()
{
    s_uploadedAnswers = 0;
}

void restoreUploadedAnswers(int count)
{
    s_uploadedAnswers = count;
}

void setOfflineSaveInProgress(bool on)
{
    s_offlineSaveInProgress = on;
}

bool offlineSaveInProgress()
{
    return s_offlineSaveInProgress;
}

} // namespace AnswerUploadReport
