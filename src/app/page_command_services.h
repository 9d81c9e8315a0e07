#pragma once

#include "app/page_call.h"
#include "app/page_command_subsystems.h"
#include "core/lectern_error.h"

#include <QHash>
#include <QString>

#include <functional>

class AppErrorHandler;
class Dialogs;
class KeyboardState;
class LocalSettings;
class PageWindows;
class SessionOpener;
class SignInController;
class TOracleSession;
struct AppState;
struct SignInContext;
struct SignedInTeacher;

// What the program does for page commands beyond the main window's services.
class PageProgramActions
{
public:
    virtual ~PageProgramActions() = default;
    // Starts the program anew in the mode (1 normal, 2 class mode); throws the teacher's text.
    virtual void restartWithParameters(int mode) = 0;
    // Posts the main window's command that runs the steps after a sign-in.
    virtual void postAfterSignIn() = 0;
    // The question about unsynchronised data before signing out; false when cancelled.
    virtual bool askUploadBeforeSignOut() = 0;
    // Signs the teacher out as the program's end does: the client log and the
    // synchronisation first, the page windows closed.
    virtual void signOut() = 0;
    // Uploads the teacher's data file; answers the report.
    virtual QString uploadOfflineData() = 0;
    // The token of the session that writes the teacher's data file in the background.
    virtual bool acquireDataFileToken(int timeoutMs) = 0;
    virtual void releaseDataFileToken() = 0;
    // Whether the receiver's teacher key may start class sessions.
    virtual void setPodKeyStartsSessions(bool on) = 0;
};

// Where "Q8_OPENWEB" may lead; a site may replace the defaults.
struct PageLinkSettings
{
    QString deviceMakerSite = QStringLiteral("https://www.example.com/");
};

// Everything the page command groups work with; nothing is owned.
struct PageCommandServices
{
    SignInController &signIn;
    TOracleSession &session;
    AppState &state;
    SignInContext &context;
    const SignedInTeacher &teacher;
    LocalSettings &settings;
    Dialogs &dialogs;
    AppErrorHandler &errors;
    const KeyboardState &keyboard;
    PageWindows &windows;
    SessionOpener &sessions;
    PageProgramActions &program;
    PageSubsystems subsystems;
    PageLinkSettings links;
};

using PageCommand = std::function<QString(const PageCall &call)>;
using PageCommandMap = QHash<QString, PageCommand>;

// Thrown by a command when the teacher cancelled: answered "[ABORT]" without a message.
struct PageCommandAbort
{
};

namespace PageCommands {

inline const QString kNotProvided = QStringLiteral("此功能尚未提供。");
inline const QString kOk = QStringLiteral("OK");

// The command preceded by the check that a teacher is signed in (which tells the teacher
// when not; the command then answers an empty text).
PageCommand signedIn(SignInController &signIn, PageCommand command);
// The subsystem, or the teacher's text that the function is not available yet.
template <typename T>
T &require(T *subsystem);

} // namespace PageCommands

template <typename T>
T &PageCommands::require(T *subsystem)
{
    if (!subsystem)
        throw LecternError(kNotProvided);
    return *subsystem;
}
