#pragma once

#include "pod_simulator_options.h"

#include <QByteArray>
#include <QLocalServer>
#include <QRandomGenerator>
#include <QTimer>

#include <deque>
#include <memory>

class QLocalSocket;

// The receiver with a class of pods behind it, served on a local socket for the program's
// socket HID backend. It answers configuration and question setup reports as the receiver
// does, and every question setup starts a round in which each pod presses once (a batch of
// answers when several questions are open), paced, with retries and duplicates as asked.
class PodSimulator final : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kVendorId = 0xf055;
    static constexpr quint16 kProductId = 0x0088;
    static constexpr quint16 kCompoundVersion = 0x0101;
    static constexpr quint16 kOlderVersion = 0x0100;
    static constexpr int kReportBytes = 9;

    explicit PodSimulator(PodSimulatorOptions options, QObject *parent = nullptr);
    ~PodSimulator() override;

    // Empty on success, else why the socket cannot be served.
    QString listen();
    static QString devicePath();

    // The last configuration report written to the receiver, report ID first.
    QByteArray lastConfiguration() const { return m_lastConfiguration; }

signals:
    void configured(const QByteArray &report);
    void roundStarted(int question);

private:
    struct Client;

    void acceptClients();
    void readClient(Client &client);
    void outputReport(const QByteArray &report);
    void startRound(int number, quint8 mode, int openCount);
    // A key press carries its retry count in its eighth byte; a batch has no room for it.
    void queuePress(const QByteArray &data, bool keyPress);
    void sendNext();
    void sendToClients(const QByteArray &data);
    quint8 letterBits(int question);

    PodSimulatorOptions m_options;
    QLocalServer m_server;
    std::deque<std::unique_ptr<Client>> m_clients;
    QTimer m_pace;
    std::deque<QByteArray> m_outgoing; // input reports of the round, data bytes only
    QRandomGenerator m_random;
    QByteArray m_lastConfiguration;
};
