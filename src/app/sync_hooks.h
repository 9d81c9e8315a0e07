#pragma once

#include "app/app_hooks.h"
#include "userdata/data_sync.h"

// Hands the program's end to the synchronisation: whether the offline data file holds
// what the server does not (looked at now when unknown), the upload question when leaving
// (false keeps the program open), and the end of the background thread. The program that
// includes this links lectern_userdata.
inline void connectSyncToShutdown(ShutdownHooks &hooks, DataSync &sync)
{
    hooks.hasUnsyncedOfflineData = [&sync] { return sync.CheckUnsyncedOfflineData(); };
    hooks.offerUploadOnLeaving = [&sync] { return sync.UploadPrompt(true); };
    hooks.stopSyncThread = [&sync] {
        sync.ProgramEnding();
        sync.StopSyncThread();
    };
}
