#pragma once

#include <QEvent>

// A message posted to the main window (the numbers are those the hosted pages and the
// other windows use).
class MainWindowEvent final : public QEvent
{
public:
    enum Message {
        ShowSignInPage = 0x04C9,
        ShowStartPage = 0x04CA,
        Command = 0x04CB,
    };
    enum CommandCode {
        ShowPageError = 1, // the stored page error as an error box
        AskPageError = 2,  // the stored page error with OK/Cancel: OK shows the sign-in page
        EndProgram = 4,
        AfterSignIn = 5,
        ShowPodMenu = 6,
        ShowBroadcastMessage = 9,
    };

    static QEvent::Type eventType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    explicit MainWindowEvent(Message message, int parameter = 0)
        : QEvent(eventType()), m_message(message), m_parameter(parameter)
    {
    }

    Message message() const { return m_message; }
    int parameter() const { return m_parameter; }

private:
    Message m_message;
    int m_parameter;
};
