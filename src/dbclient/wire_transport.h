#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

struct TransportTimeouts
{
    static constexpr int kConnectMs = 18'000;
    static constexpr int kRequestMs = 999'999;

    int connectMs = kConnectMs;
    int requestMs = kRequestMs; // also the read time-out
};

struct TlsOptions
{
    bool enabled = false;
    QString caFile; // PEM certificates that replace the system's; empty: the system's
};

// One way of carrying the middleware's frames. A transport lives on its connection's I/O
// thread: every call and every callback happens there, and each callback runs once.
class WireTransport
{
public:
    // The error text, empty on success.
    using Opened = std::function<void(const QString &error)>;
    // The payload of the answer frame, or the error text.
    using Answered = std::function<void(const QByteArray &payload, const QString &error)>;

    virtual ~WireTransport() = default;

    virtual void open(quint16 port, Opened done) = 0;
    // One request frame out, one answer in. An answer that cannot arrive any more fails
    // with a text containing "Connection lost.".
    virtual void exchange(const QByteArray &frame, Answered done) = 0;
    // Ends the connection and forgets the server session; no callback runs afterwards.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Told when an open connection ends while no request is running.
    void setDroppedHandler(std::function<void()> handler) { m_dropped = std::move(handler); }

protected:
    void reportDropped()
    {
        if (m_dropped)
            m_dropped();
    }

private:
    std::function<void()> m_dropped;
};

inline const QString kConnectionLost = QStringLiteral("Connection lost.");
