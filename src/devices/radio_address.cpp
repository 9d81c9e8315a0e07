/*
 * Turns a class's radio address text into the three bytes the receiver is configured with, and
 * checks them. ParseAddress reads decimal or "$" hexadecimal text. deriveBytes chains two MD5
 * digests over fixed keys and the number's decimal text, then takes three bytes from the second
 * digest. AddressToHex shows those bytes, and CheckAddress collects complaints about forbidden
 * byte values.
 */
#include "devices/radio_address.h"

#include "core/lectern_error.h"
#include "devices/radio_address_keys.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <charconv>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNotAnInteger = u"地址必须是一个整数"_s;

// No address byte may be one of these; the first byte may not be a first-byte one either.
constexpr std::array<quint8, 2> kForbiddenBytes = {0x00, 0xFF};
constexpr std::array<quint8, 3> kForbiddenFirstBytes = {0x16, 0x55, 0xAA};

template <typename Number>
bool parseWhole(const char *first, const char *last, int base, Number &value)
{
    const auto [end, error] = std::from_chars(first, last, value, base);
    // Requiring end == last refuses trailing characters, so "12a" gives nothing; an empty range is
    // an error to from_chars.
    return error == std::errc() && end == last;
}

// The decimal text of the number, not the address text, goes into both digests, so "$FF"
// and "255" are the same address.
RadioAddressBytes deriveBytes(qint32 number)
{
    const RadioAddressKeys &keys = radioAddressKeys();
    const QByteArray decimal = QByteArray::number(number);

    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(keys.prefix);
    hash.addData(decimal);
    const QByteArray first = hash.result();

    // The second digest takes the first digest's raw bytes, not their hex text, ahead of the
    // middle key.
    hash.reset();
    hash.addData(first);
    hash.addData(keys.middle);
    hash.addData(decimal);
    const QByteArray second = hash.result();
    const auto g = [&second](int index) { return quint8(second.at(index)); };

    // The bytes are the hex digit pairs at positions 1-2, 4-5 and 7-8 of the second digest
    // written out, so the middle one straddles two digest bytes.
    return {g(0), quint8((g(1) & 0x0F) << 4 | g(2) >> 4), g(3)};
}

QString hexByte(quint8 byte)
{
    return u"%1"_s.arg(uint(byte), 2, 16, QChar(u'0')).toUpper();
}

QString complaint(int position, quint8 byte)
{
    return u"地址的第%1位不能为0x%2 "_s.arg(position).arg(hexByte(byte));
}

} // namespace

qint32 ParseAddress(const QString &addressText)
{
    // A character outside Latin-1 becomes '?', which neither parse accepts.
    const QByteArray text = addressText.toLatin1();
    const char *first = text.constData();
    const char *last = first + text.size();
    if (text.startsWith('$')) {
        quint32 value = 0;
        // The hexadecimal value is read unsigned and then reinterpreted, so "$80000000" gives the
        // most negative number; nine or more digits overflow and give 0.
        return parseWhole(first + 1, last, 16, value) ? qint32(value) : 0;
    }
    qint32 value = 0;
    return parseWhole(first, last, 10, value) ? value : 0;
}

RadioAddressBytes DeriveAddressBytes(const QString &addressText)
{
    return deriveBytes(ParseAddress(addressText));
}

QString AddressToHex(const QString &addressText)
{
    if (addressText.isEmpty())
        return {};
    const qint32 number = ParseAddress(addressText);
    // 0 is also what a failed parse returns, so a literal "0" is refused too.
    if (number == 0)
        throw LecternError(kNotAnInteger);
    const RadioAddressBytes bytes = deriveBytes(number);
    return hexByte(bytes.a1) + hexByte(bytes.a2) + hexByte(bytes.a3);
}

QString CheckAddress(const QString &addressText, bool raiseOnError)
{
    const qint32 number = ParseAddress(addressText);
    QString message;
    // A failed parse does not end the check: the bytes derived from 0 are still checked, so both
    // kinds of complaint can appear.
    if (number == 0)
        message += kNotAnInteger + u' ';

    const RadioAddressBytes bytes = deriveBytes(number);
    const std::array<quint8, 3> all = {bytes.a1, bytes.a2, bytes.a3};
    for (int position = 1; position <= int(all.size()); ++position) {
        const quint8 byte = all[position - 1];
        if (std::ranges::find(kForbiddenBytes, byte) != kForbiddenBytes.end())
            message += complaint(position, byte);
    }
    if (std::ranges::find(kForbiddenFirstBytes, bytes.a1) != kForbiddenFirstBytes.end())
        message += complaint(1, bytes.a1);

    // Each complaint ends with a blank; trimming drops the last one, so the message is empty
    // exactly when nothing was found.
    message = message.trimmed();
    if (raiseOnError && !message.isEmpty())
        throw LecternError(message);
    return message;
}
