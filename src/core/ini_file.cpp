/*
 * Implements the typed reads and writes of IniFile as text over the two abstract string calls:
 * integers in decimal, booleans as 1 or 0, floats in the C locale, binary data as upper-case
 * hexadecimal, and dates and times in fixed numeric formats. Every typed read asks ReadString with
 * an empty default and trims the text. It answers its own default when the text is empty or does
 * not parse. The existence checks go through ReadSection, so they work for any container that
 * lists its keys.
 */
#include "core/ini_file.h"

#include "core/stream_io.h"

#include <QIODevice>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace {

// The writes and the reads share these formats, so a written value parses back; the milliseconds
// part keeps sub-second precision.
const QString kDateFormat = u"yyyy-MM-dd"_s;
const QString kDateTimeFormat = u"yyyy-MM-dd hh:mm:ss.zzz"_s;
const QString kTimeFormat = u"hh:mm:ss.zzz"_s;

OleDate readDateText(IniFile &ini, const QString &section, const QString &key, OleDate defaultValue,
                     const QString &format, bool timeOnly)
{
    const QString text = ini.ReadString(section, key, QString()).trimmed();
    if (text.isEmpty())
        return defaultValue;
    // A time alone becomes the fraction of a day with no whole part: 12:00:00.000 gives 0.5.
    if (timeOnly) {
        const QTime time = QTime::fromString(text, format);
        return time.isValid() ? OleDate{time.msecsSinceStartOfDay() / OleDate::kMsecsPerDay} : defaultValue;
    }
    QDateTime dateTime = QDateTime::fromString(text, format);
    if (!dateTime.isValid())
        dateTime = QDateTime::fromString(text, kDateFormat); // a date-time key may hold a bare date
    return dateTime.isValid() ? OleDate::fromDateTime(dateTime) : defaultValue;
}

} // namespace

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue)
{
    bool ok = false;
    const int value = ReadString(section, key, QString()).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue)
{
    // Any nonzero integer reads as true, while text such as "true" does not parse and gives the
    // default. This goes through the virtual ReadInteger, so a container that overrides that
    // method changes this too.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? u"1"_s : u"0"_s);
}

int IniFile::ReadBinaryStream(const QString &section, const QString &key, QIODevice &target)
{
    const QByteArray bytes = QByteArray::fromHex(ReadString(section, key, QString()).toLatin1());
    StreamIo::writeAll(target, bytes);
    return int(bytes.size());
}

void IniFile::WriteBinaryStream(const QString &section, const QString &key, QIODevice &source)
{
    WriteString(section, key, QString::fromLatin1(source.readAll().toHex().toUpper()));
}

OleDate IniFile::ReadDate(const QString &section, const QString &key, OleDate defaultValue)
{
    return readDateText(*this, section, key, defaultValue, kDateFormat, false);
}

OleDate IniFile::ReadDateTime(const QString &section, const QString &key, OleDate defaultValue)
{
    return readDateText(*this, section, key, defaultValue, kDateTimeFormat, false);
}

OleDate IniFile::ReadTime(const QString &section, const QString &key, OleDate defaultValue)
{
    return readDateText(*this, section, key, defaultValue, kTimeFormat, true);
}

double IniFile::ReadFloat(const QString &section, const QString &key, double defaultValue)
{
    bool ok = false;
    // The C locale keeps '.' as the decimal separator whatever the system locale is, matching what
    // WriteFloat writes.
    const double value = QLocale::c().toDouble(ReadString(section, key, QString()).trimmed(), &ok);
    return ok ? value : defaultValue;
}

void IniFile::WriteDate(const QString &section, const QString &key, OleDate value)
{
    WriteString(section, key, value.toDateTime().toString(kDateFormat));
}

void IniFile::WriteDateTime(const QString &section, const QString &key, OleDate value)
{
    WriteString(section, key, value.toDateTime().toString(kDateTimeFormat));
}

void IniFile::WriteTime(const QString &section, const QString &key, OleDate value)
{
    WriteString(section, key, value.toDateTime().toString(kTimeFormat));
}

void IniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    // Writes the shortest form that reads back to the same double.
    WriteString(section, key, QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest));
}

bool IniFile::SectionExists(const QString &section)
{
    // A section that exists but holds no keys reads as absent.
    return !ReadSection(section).isEmpty();
}

bool IniFile::ValueExists(const QString &section, const QString &key)
{
    return ReadSection(section).contains(key, Qt::CaseInsensitive);
}
