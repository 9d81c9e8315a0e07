// A teacher's offline data file as the offline sign-in opens it. The input is the plain
// content, sealed here with the file key of a fixed name and password, so that the marker,
// the version rules and every record reader behind them see the fuzzer's bytes.
#include "core/lectern_error.h"
#include "input_file.h"
#include "userdata/data_file.h"
#include "userdata/q8_user.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString user = QStringLiteral("teacher");
    static const QString password = QStringLiteral("lectern");
    static const QByteArray key = DataFile::fileKey(user, password);
    const QByteArray plain(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray sealed = DataFile::seal(plain, key);
    const QString path = writeInputFile(QStringLiteral("teacher.VK"), reinterpret_cast<const uint8_t *>(sealed.constData()),
                                        size_t(sealed.size()));
    if (path.isEmpty())
        return 0;
    TQ8User record;
    record.UserName = user;
    record.SetFileAccess({}, password, true);
    try {
        record.ReadDataFile(path);
    } catch (const LecternError &) {
    }
    return 0;
}
