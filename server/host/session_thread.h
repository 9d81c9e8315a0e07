#pragma once

#include <QThread>

// The thread of one client session. TLS connections and the database driver make OpenSSL
// keep state per thread; it is freed when the thread ends, after the objects deleted on
// the way out, so that nothing of a finished session stays behind.
class SessionThread final : public QThread
{
    Q_OBJECT

public:
    using QThread::QThread;

protected:
    void run() override;
};
