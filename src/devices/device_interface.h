#pragma once

#include <QByteArray>
#include <QHash>
#include <QMetaMethod>
#include <QObject>
#include <QString>

#include <utility>

// An answer device as the session drives it: the USB radio receiver and the network
// terminal service both derive from it, and each lives once per process.
//
// Every event has at most one handler at a time. A consumer that takes the device over
// installs its handlers with install(), which replaces only the handler of that one event:
// the teacher menu window keeps its menu-key and release handlers while the session window
// holds the answers, errors and state changes. The device never removes a handler itself;
// a handler also goes away with its receiver object. The events are public signals, so the
// windows fire OnMenuKey, OnReleased and OnRestore themselves with their own sender.
class TQ8DevIntf : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 kConfigTail = 100;
    static constexpr int kRawReportSize = 20;

    explicit TQ8DevIntf(QObject *parent = nullptr) : QObject(parent) {}

    // Installs slot (a member of receiver, or a functor run in receiver's context) as the
    // one handler of signal, replacing the handler installed before.
    template <typename Signal, typename Receiver, typename Slot>
    void install(Signal signal, const Receiver *receiver, Slot &&slot)
    {
        replaceHandler(QMetaMethod::fromSignal(signal),
                       connect(this, signal, receiver, std::forward<Slot>(slot)));
    }

    template <typename Signal>
    void uninstall(Signal signal)
    {
        replaceHandler(QMetaMethod::fromSignal(signal), {});
    }

    template <typename Signal>
    bool installed(Signal signal) const
    {
        const auto handler = m_handlers.constFind(QMetaMethod::fromSignal(signal).methodIndex());
        return handler != m_handlers.cend() && bool(*handler);
    }

    virtual bool IsActive() const { return Active; }
    virtual void DoStateChange();
    // Stores the message in LastMessage before the handler sees it.
    virtual void DoError(int code, const QString &message);
    virtual void DoReadData(const QString &podText, const QString &dataText);
    virtual bool Open(const QString &parameter) = 0;
    virtual bool Close(const QString &parameter) = 0;
    // Returns the number of bytes written.
    virtual qint64 Write(const QByteArray &data) = 0;
    // Sends Channel, Address and AnswerMode to the device.
    virtual void ApplySettings() {}
    virtual bool SupportsCompoundChannel() const { return false; }
    virtual void Pause(const QString &parameter) = 0;
    // Rebuilds the state the device reports to its peers.
    virtual void RefreshState() = 0;

    QString DeviceName;
    QString LastMessage;
    // Receiver: the class's channel number; network service: its UDP port.
    QString Channel;
    // Integer text, decimal or "$" hexadecimal.
    QString Address;
    // 0 while the session is idle, 1 while it runs an activity or a roll call.
    qint32 AnswerMode = 0;
    // The last byte of every receiver configuration report.
    quint32 ConfigTail = kConfigTail;
    bool KeepRawReport = true;
    QByteArray RawReport = QByteArray(kRawReportSize, '\0');
    bool Active = false;
    bool Configured = false;

signals:
    void OnReadData(QObject *sender, const QString &podText, const QString &dataText);
    // code is 0 for every error the program reports.
    void OnError(QObject *sender, int code, const QString &message);
    // The device appeared or disappeared.
    void OnStateChange(QObject *sender);
    void OnMenuKey(QObject *sender);
    // The session window gave the receiver up.
    void OnReleased(QObject *sender);
    // The teacher menu window hands the receiver back.
    void OnRestore(QObject *sender);
    // Only whether a handler is installed matters: the main window's page asks for pod selection.
    void OnSelectMode(QObject *sender, int value);

private:
    void replaceHandler(const QMetaMethod &signal, const QMetaObject::Connection &handler);

    QHash<int, QMetaObject::Connection> m_handlers; // by the signal's method index
};
