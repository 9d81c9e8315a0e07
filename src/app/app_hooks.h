#pragma once

#include <functional>

struct SignInContext;

// What sign-in, the hosted pages, the synchronisation and the receiver plug into the
// main window's start and end. Each hook may stay empty until its owner exists.
struct StartHooks
{
    // Creates the hosted browsers of the main window.
    std::function<void()> createBrowsers;
    // Signs in with the context; answers false when the program must end (offline mode
    // in force and no teacher record). Throws the teacher's error when sign-in fails.
    std::function<bool(SignInContext &)> signIn;
    std::function<bool()> databaseConnected;
};

struct ShutdownHooks
{
    // Closes an open class session window, which saves its results; false when the teacher
    // keeps it open.
    std::function<bool()> closeSessionWindow;
    std::function<bool()> hasUnsyncedOfflineData;
    // The upload offer for leaving; false keeps the program open.
    std::function<bool()> offerUploadOnLeaving;
    // Signs out of the web portal; the window is hidden meanwhile.
    std::function<void()> signOutOfPortal;
    std::function<void()> hidePodMenu;
    // Non-empty while the synchronisation thread runs: asks it to stop and waits.
    std::function<void()> stopSyncThread;
    std::function<void()> releaseReceiver;
    std::function<void()> signOut;
};
