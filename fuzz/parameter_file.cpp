// The parameter file a launcher leaves for the next start: read, unscrambled, deleted and
// applied to the sign-in as the program does at its first start tick.
#include "app/launch_parameters.h"
#include "app/parameter_file.h"
#include "app/sign_in_context.h"

#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeInputFile(QStringLiteral("lectern.par"), data, size);
    if (path.isEmpty())
        return 0;
    const std::optional<ParameterFile::Entries> entries = ParameterFile::take(path, {});
    if (!entries)
        return 0;
    SignInContext context;
    applyLaunchParameters(*entries, context);
    wantsSignIn(*entries);
    return 0;
}
