// A binary ini stream loaded as the records load it: a sequence of typed reads, each taking
// the next value. The container has no structure of its own, so the input names the reads
// as well: its last byte modulo 65 is the number n of reads, its first n bytes the kind
// of each, and the bytes after them the stream, read through a device and in memory.
#include "core/lectern_error.h"
#include "storage/binary_ini_file.h"

#include <QBuffer>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

enum Read : uint8_t { String, Integer, Bool, Float, BinaryStream, kReadKinds };

void read(TBinaryIniFile &ini, uint8_t kind)
{
    const QString none;
    switch (kind % kReadKinds) {
    case String:
        ini.ReadString(none, none, none);
        break;
    case Integer:
        ini.ReadInteger(none, none, 0);
        break;
    case Bool:
        ini.ReadBool(none, none, false);
        break;
    case Float:
        ini.ReadFloat(none, none, 0);
        break;
    case BinaryStream: {
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        ini.ReadBinaryStream(none, none, target);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::vector<uint8_t> reads = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 64));
    const std::vector<char> rest = input.ConsumeRemainingBytes<char>();
    QByteArray stream(rest.data(), qsizetype(rest.size()));
    QBuffer buffer(&stream);
    buffer.open(QIODevice::ReadOnly);
    TBinaryIniFile ini(buffer);
    // The same reads on the bytes in memory, as the data file is read.
    TBinaryIniFile inMemory(stream, 0);
    for (TBinaryIniFile *container : {&ini, &inMemory}) {
        try {
            for (const uint8_t kind : reads)
                read(*container, kind);
        } catch (const LecternError &) {
        }
    }
    return 0;
}
