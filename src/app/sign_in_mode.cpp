/*
 * Picks how a sign-in proceeds. An explicit online or offline choice overrides both Shift and the
 * data file. In class mode, a live connection always means online.
 */
#include "app/sign_in_mode.h"

SignInMode chooseSignInMode(OnlineChoice choice, bool shiftHeld, bool dataFileExists)
{
    if (choice == OnlineChoice::Online)
        return SignInMode::Online;
    if (choice == OnlineChoice::Offline)
        return SignInMode::Offline;
    if (shiftHeld)
        return SignInMode::Online;
    return dataFileExists ? SignInMode::Offline : SignInMode::Online;
}

ClassModeOutcome classModeSignIn(bool connected, bool dataFileExists)
{
    if (connected)
        return ClassModeOutcome::Online;
    return dataFileExists ? ClassModeOutcome::Offline : ClassModeOutcome::Refused;
}
