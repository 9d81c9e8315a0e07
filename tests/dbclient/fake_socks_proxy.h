#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

// A SOCKS5 proxy on a loopback port of its own thread that asks for user name and
// password, relays to the requested target and remembers whom it let through where.
class FakeSocksProxy final : public QThread
{
public:
    FakeSocksProxy(QString user, QString password);
    ~FakeSocksProxy() override;

    quint16 port() const { return m_port; }
    // "user:password@host:port" of every relayed connection.
    QList<QString> relayed() const;

protected:
    void run() override;

private:
    QString m_user;
    QString m_password;
    quint16 m_port = 0;
    QSemaphore m_listening;
    mutable QMutex m_mutex;
    QList<QString> m_relayed;
};
