#pragma once

#include <QString>

#include <atomic>

// The program's state set by start-up and sign-in; main.cpp makes the one of the process.
struct AppState
{
    static inline const QString kStartInit = QStringLiteral("Q8C_INIT");
    static inline const QString kStartWebFormModal = QStringLiteral("WEBFORM_SHOWMODAL");

    // Running as the classroom copy (from a removable drive, or with "classmode").
    bool ClassMode = false;
    // When set, this folder's mount takes the place of a removable drive for the install folder.
    QString InstallDriveOverride;
    // Offline mode in force; recomputed at every sign-in.
    bool OfflinePreferred = false;
    std::atomic_bool SignedIn = false;
    // Job of the next start timer tick.
    QString StartState = kStartInit;
};
