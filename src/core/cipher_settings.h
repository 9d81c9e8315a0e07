#pragma once

class IniFile;

// The scrambler constants and fixed keys have built-in values that every installation
// shares; a site may replace them in section "Cipher" of the settings file (never
// written by the program). Replacing them makes stored passwords of other
// installations unreadable.
//
//   TextMultiplier, TextAddend, ParamPassKey, AutoLoginKeyText   the program and Lecternweb
//   OpenWebKindKey, OpenWebAddressKey                             the program and its hosted pages
//   SessionMultiplier, SessionAddend, SessionUserNameKey,
//   ClientCode, ClientVerifyText                                  the program and lectern-server
//
// lectern-server reads the same section of its own config: the session keys must be equal
// on both sides, or every logon is refused as coming from an unknown client.
void LoadCipherKeySettings(IniFile &ini);
