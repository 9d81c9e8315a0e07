#pragma once

#include <QEvent>

// A message the session posts: to itself for queued readings, to the main window when an
// activity starts or stops (the numbers are those the other windows use).
class SessionEvent final : public QEvent
{
public:
    enum Message {
        ReadingQueued = 0x681,
        ActivityRunning = 0x682,
        ActivityStarted = 0x683,
    };

    static QEvent::Type eventType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    explicit SessionEvent(Message message, int parameter = 0)
        : QEvent(eventType()), m_message(message), m_parameter(parameter)
    {
    }

    Message message() const { return m_message; }
    int parameter() const { return m_parameter; }

private:
    Message m_message;
    int m_parameter;
};
