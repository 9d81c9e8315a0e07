#pragma once

#include "app/parameter_file.h"

#include <QStringList>

class ProgramPaths;
struct SignInContext;

// Starting the program anew with the current sign-in handed over through the default
// parameter file (used by the page commands that switch mode).
namespace Restart {

enum Mode { Normal = 1, ClassMode = 2 };

// Marks the new copy as started by a restart: it waits up to kOldCopyWaitMs for this copy
// to end before it takes the instance name, so that it is not refused as a second copy.
inline constexpr char kRestartedVariable[] = "LECTERN_RESTARTED";
inline constexpr int kOldCopyWaitMs = 60'000;

// In the new copy: how long to wait for the old copy. The mark is taken out of the
// environment, so that programs this copy starts do not inherit it.
int takeOldCopyWait();

ParameterFile::Entries parameters(const SignInContext &context, bool keepSessionId);
QStringList arguments(const ProgramPaths &paths, Mode mode);

// Throws the teacher's error when the file cannot be written or the program not started.
// The caller ends this copy afterwards; the new copy waits for that.
void RestartWithParameters(Mode mode, const ProgramPaths &paths, const SignInContext &context,
                           bool keepSessionId = false);

} // namespace Restart
