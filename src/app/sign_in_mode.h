#pragma once

// Whether a sign-in goes to the school's server or opens the teacher's offline data file.
enum class SignInMode { Online, Offline };

// The teacher's choice on the sign-in page.
enum class OnlineChoice { Automatic = 0, Online = 1, Offline = 2 };

// The mode before class mode is considered: an explicit choice wins, Shift held forces
// online, otherwise a data file for the login means offline.
SignInMode chooseSignInMode(OnlineChoice choice, bool shiftHeld, bool dataFileExists);

// In class mode the connection decides: connected means online; without one the data file
// is the only way in (none: nothing, the sign-in fails).
enum class ClassModeOutcome { Online, Offline, Refused };
ClassModeOutcome classModeSignIn(bool connected, bool dataFileExists);
