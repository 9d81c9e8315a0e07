#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

// Keeps one running copy per instance name and carries the hand-shake between a new
// copy and the running one. The lock lives as long as this object; the running copy
// answers on a local socket that only the same user may open. Lock and socket lie in a
// folder only this user can enter, so another account can neither hold the name nor
// take the socket; a lock left by a copy that crashed is taken over.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    // Hand-shake codes, sent as one decimal line each.
    enum Code {
        ActivateRequest = 10, // new copy, normal start
        ActivateAnswer = 20,  // running copy came to the front
        PodMenuRequest = 30,  // new copy started with show_podmenu
        PodMenuAnswer = 40,   // running copy shows its teacher remote menu
    };

    static constexpr int kAnswerTimeoutMs = 3000;

    explicit SingleInstance(const QString &instanceName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder (XDG_RUNTIME_DIR) when it is private to this user, else
    // a private folder in the user's cache, created on first use. Empty when neither is
    // private.
    static QString privateFolder();
    // The lock file's name, inside privateFolder().
    static QString lockFileName(const QString &instanceName);

    // Takes the instance name, waiting up to waitMs for the copy that holds it to end.
    // False when another copy holds it, or when the lock could not be made at all: then
    // errorString() says why and errorCode() is the system's code.
    bool claim(int waitMs = 0);
    QString errorString() const { return m_error; }
    int errorCode() const { return m_errorCode; }

    // In the new copy: hands the code to the running copy and waits for its answer.
    // Returns the answer code, or 0 when none came.
    int notifyRunningCopy(Code code, int timeoutMs = kAnswerTimeoutMs);

    // In the running copy: what to do on each request. The pod menu handler answers
    // whether the menu could be shown (false while a modal dialog is open).
    void setActivateHandler(std::function<void()> handler) { m_onActivate = std::move(handler); }
    void setPodMenuHandler(std::function<bool()> handler) { m_onPodMenu = std::move(handler); }

private:
    void serveConnection();

    QString m_folder;
    QString m_socketPath;
    QString m_lockPath;
    QString m_error;
    int m_errorCode = 0;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    std::function<void()> m_onActivate;
    std::function<bool()> m_onPodMenu;
};
