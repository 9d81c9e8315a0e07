#pragma once

class IniFile;

// The scrambler constants and fixed keys have built-in values that every installation
// shares; a site may replace them in section "Cipher" of the settings file (never
// written by the program). Replacing them makes stored passwords of other
// installations unreadable.
void LoadCipherKeySettings(IniFile &ini);
