#pragma once

#include "dbclient/keep_alive_schedule.h"
#include "dbclient/logon_address.h"
#include "dbclient/wire_transport.h"
#include "wire/wire_frame.h"
#include "wire/wire_message.h"

#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>
#include <optional>

// The database session's connection to the middleware. Any thread may call it; the
// socket lives on a private I/O thread and every call waits there for its answer, one
// request at a time. While connected it sends the keep-alive command when idle.
class TDoaRemoteConnect
{
public:
    TDoaRemoteConnect();
    ~TDoaRemoteConnect();
    TDoaRemoteConnect(const TDoaRemoteConnect &) = delete;
    TDoaRemoteConnect &operator=(const TDoaRemoteConnect &) = delete;

    void setStreamFormat(WireFrame::Format format) { m_format = format; }
    // TLS and time-outs apply from the next setAddress.
    void setTls(const TlsOptions &options);
    void setTimeouts(const TransportTimeouts &timeouts);
    void setKeepAliveTiming(const KeepAliveTiming &timing);
    // Empty: no keep-alive.
    void setKeepAliveCommand(const QString &command);
    void setRandomSource(LogonAddress::RandomSource source);

    // Chooses the transport for the address; a previous connection is closed.
    void setAddress(const LogonAddress &address);
    std::optional<LogonAddress> address() const;

    // TCP tries the address's ports in their order and raises the last failure.
    void open();
    void close();
    bool isConnected() const { return m_connected; }
    bool isBusy() const { return m_busy; }

    // Sends one request and answers the server's response; an Error answer is raised with
    // the server's text. Any error containing "Connection lost." leaves the connection
    // marked as not connected.
    WireResponse request(const WireRequest &request);

private:
    class Io;

    void openLocked();
    [[noreturn]] void fail(const QString &text);
    void runOnIo(const std::function<void()> &work) const;

    QMutex m_section; // one request at a time; the keep-alive only tries it
    mutable QMutex m_settingsMutex;
    TlsOptions m_tls;
    TransportTimeouts m_timeouts;
    LogonAddress::RandomSource m_random = &LogonAddress::systemRandom;
    std::optional<LogonAddress> m_address;
    std::atomic<WireFrame::Format> m_format = WireFrame::Format::Zipped;
    std::atomic<bool> m_connected = false;
    std::atomic<bool> m_busy = false;
    QThread m_ioThread;
    Io *m_io = nullptr; // lives on m_ioThread
};
