#pragma once

#include "app/parameter_file.h"

#include <QStringList>

struct SignInContext;

// Applies the entries of a parameter file to the sign-in context in the fixed order
// SID, WebServer, IsapiServer, Server, User/Pass. Answers the names it applied.
// An immediate sign-in is due when User is non-empty afterwards (see wantsSignIn).
QStringList applyLaunchParameters(const ParameterFile::Entries &entries, SignInContext &context);

bool wantsSignIn(const ParameterFile::Entries &entries);
