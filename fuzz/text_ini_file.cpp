// The local settings file as a technician or another program may have left it: every
// section, key and value read back the way the program reads its settings.
#include "core/text_ini_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("lectern.ini"));
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TextIniFile ini(fileName);
    for (const QString &section : ini.ReadSections()) {
        ini.ReadSectionValues(section);
        for (const QString &key : ini.ReadSection(section))
            ini.ReadString(section, key, {});
    }
    return 0;
}
