// The parameter file a launcher leaves for the next start: read, unscrambled, deleted and
// applied to the sign-in as the program does at its first start tick.
#include "app/launch_parameters.h"
#include "app/parameter_file.h"
#include "app/sign_in_context.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lectern.par"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const ParameterFile::Entries entries = ParameterFile::take(path);
    SignInContext context;
    applyLaunchParameters(entries, context);
    wantsSignIn(entries);
    return 0;
}
