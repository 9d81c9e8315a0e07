#pragma once

#include "app/parameter_file.h"

#include <QStringList>

class ProgramPaths;
struct SignInContext;

// Starting the program anew with the current sign-in handed over through the default
// parameter file (used by the page commands that switch mode).
namespace Restart {

enum Mode { Normal = 1, ClassMode = 2 };

ParameterFile::Entries parameters(const SignInContext &context, bool keepSessionId);
QStringList arguments(const ProgramPaths &paths, Mode mode);

// Throws the teacher's error when the file cannot be written or the program not started.
void RestartWithParameters(Mode mode, const ProgramPaths &paths, const SignInContext &context,
                           bool keepSessionId = false);

} // namespace Restart
