// The local settings file as a technician or another program may have left it: every
// section, key and value read back the way the program reads its settings.
#include "core/text_ini_file.h"

#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString fileName = writeInputFile(QStringLiteral("lectern.ini"), data, size);
    if (fileName.isEmpty())
        return 0;
    TextIniFile ini(fileName);
    for (const QString &section : ini.ReadSections()) {
        ini.ReadSectionValues(section);
        for (const QString &key : ini.ReadSection(section))
            ini.ReadString(section, key, {});
    }
    return 0;
}
