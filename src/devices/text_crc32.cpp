/*
 * Computes the text checksum one byte per step from a 256-entry table that is built at compile
 * time. Each entry is its own index shifted through eight bit steps with the reflected polynomial.
 */
#include "devices/text_crc32.h"

#include "core/lectern_error.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr quint32 kReflectedPolynomial = 0xEDB88320;

constexpr std::array<quint32, 256> makeTable()
{
    std::array<quint32, 256> table{};
    for (quint32 index = 0; index < table.size(); ++index) {
        quint32 value = index;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ kReflectedPolynomial : value >> 1;
        table[index] = value;
    }
    return table;
}

constexpr std::array<quint32, 256> kTable = makeTable();

} // namespace

quint32 TextCrc32(const QByteArray &text)
{
    if (text.size() > kTextCrc32MaxLength)
        throw LecternError(u"too long"_s);
    quint32 crc = kTextCrc32Start;
    for (const char byte : text)
        crc = kTable[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc;
}
