#pragma once

#include "app/app_hooks.h"

#include <QObject>
#include <QRect>

class Dialogs;
class QUrl;
class LocalSettings;
class ProgramPaths;
class ServerClock;
struct AppState;
struct CommandLine;
struct SignInContext;

// The main window's rules without the window: what it does when created, at the first
// tick of its start timer (the parameter file hand-over) and when the program ends.
// Messages for the window are posted to this object and come out as signals.
class MainController final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kStartTimerMs = 100;
    static constexpr QSize kDefaultSize {1024, 768};
    static constexpr QSize kPlainSize {380, 200};
    static inline const QString kLogSeparator = QStringLiteral("-------------------------------------------");

    // Nothing is owned; everything must outlive the controller.
    MainController(const ProgramPaths &paths, const CommandLine &commandLine, LocalSettings &settings, AppState &state,
                   ServerClock &clock, SignInContext &signIn, Dialogs &dialogs, QObject *parent = nullptr);

    StartHooks startHooks;
    ShutdownHooks shutdownHooks;

    QString caption() const;
    // The work area when it is smaller than the default size, else the default size centred;
    // small without background pictures.
    QRect initialGeometry(const QRect &workArea) const;

    // Reads the settings, decides the offline preference and writes the start lines.
    void FormCreate();
    // The start timer's one tick.
    void TimerAppStart();
    // Reads, applies and deletes the parameter file; signs in when it names a teacher and
    // then shows the start page. Answers whether it did show the start page.
    bool readParameterFile();
    // Asked when the window is about to close; false keeps the program open.
    bool FormCloseQuery();
    // The ending sequence after the window agreed to close.
    void shutdown();

    void setTerminating(bool terminating) { m_terminating = terminating; }
    bool isTerminating() const { return m_terminating; }

    // The debug switch (Ctrl+Alt+D): script debugging or another portal server.
    void switchToDebug();

    // Shows an error through the application's error display.
    void showError(const QString &text);
    // A script error of a hosted page: logged and, for a page the teacher sees, shown, unless
    // script debugging is off and the development server is in use.
    void reportScriptError(int line, const QString &message, const QUrl &source, bool shown);
    void postStartPage();
    void postSignInPage();
    // Keeps the text of a page that failed to open and posts the command that shows it.
    void reportPageError(const QString &text, int command);
    void postPodMenu();
    // A main-window command (MainWindowEvent::CommandCode).
    void postCommand(int code);

signals:
    void startPageRequested();
    void signInPageRequested();
    void podMenuRequested();
    void afterSignInRequested();
    void broadcastMessageRequested();
    void hideRequested();
    void quitRequested();

protected:
    bool event(QEvent *event) override;

private:
    bool databaseConnected() const;
    void showPageError(bool offerSignInPage);

    const ProgramPaths &m_paths;
    const CommandLine &m_commandLine;
    LocalSettings &m_settings;
    AppState &m_state;
    ServerClock &m_clock;
    SignInContext &m_signIn;
    Dialogs &m_dialogs;
    bool m_terminating = false;
    bool m_shutDown = false;
    QString m_pageError;
};
