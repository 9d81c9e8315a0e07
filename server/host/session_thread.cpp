/*
 * Runs the event loop, flushes deferred deletions, then frees OpenSSL's thread state.
 */
#include "server/host/session_thread.h"

#include <QCoreApplication>

#include <openssl/crypto.h>

void SessionThread::run()
{
    QThread::run();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OPENSSL_thread_stop();
}
