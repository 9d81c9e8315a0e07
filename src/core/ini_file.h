#pragma once

#include "core/ole_date.h"

#include <QString>
#include <QStringList>

class QIODevice;

// The ini-file interface through which records save and load themselves. Three containers
// implement it: the text ini file, the binary container and the database container.
// The typed operations default to text forms over ReadString/WriteString; a container
// that stores values its own way overrides them.
class IniFile
{
public:
    explicit IniFile(QString fileName = {}) : m_fileName(std::move(fileName)) {}
    virtual ~IniFile() = default;
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    const QString &FileName() const { return m_fileName; }

    virtual QString ReadString(const QString &section, const QString &key, const QString &defaultValue) = 0;
    virtual void WriteString(const QString &section, const QString &key, const QString &value) = 0;
    virtual int ReadInteger(const QString &section, const QString &key, int defaultValue);
    virtual void WriteInteger(const QString &section, const QString &key, int value);
    virtual bool ReadBool(const QString &section, const QString &key, bool defaultValue);
    virtual void WriteBool(const QString &section, const QString &key, bool value);
    // Appends the stored bytes to target; answers how many were appended.
    virtual int ReadBinaryStream(const QString &section, const QString &key, QIODevice &target);
    virtual OleDate ReadDate(const QString &section, const QString &key, OleDate defaultValue);
    virtual OleDate ReadDateTime(const QString &section, const QString &key, OleDate defaultValue);
    virtual double ReadFloat(const QString &section, const QString &key, double defaultValue);
    virtual OleDate ReadTime(const QString &section, const QString &key, OleDate defaultValue);
    // Stores the source's bytes from its current position to its end.
    virtual void WriteBinaryStream(const QString &section, const QString &key, QIODevice &source);
    virtual void WriteDate(const QString &section, const QString &key, OleDate value);
    virtual void WriteDateTime(const QString &section, const QString &key, OleDate value);
    virtual void WriteFloat(const QString &section, const QString &key, double value);
    virtual void WriteTime(const QString &section, const QString &key, OleDate value);
    // The key names of a section.
    virtual QStringList ReadSection(const QString &section) = 0;
    virtual QStringList ReadSections() = 0;
    // The "key=value" lines of a section.
    virtual QStringList ReadSectionValues(const QString &section) = 0;
    virtual void EraseSection(const QString &section) = 0;
    virtual void DeleteKey(const QString &section, const QString &key) = 0;
    virtual void UpdateFile() = 0;

    // False for a container that keeps values by their order alone: a caller may spare
    // itself forming names for it.
    virtual bool NamesMatter() const { return true; }

    virtual bool SectionExists(const QString &section);
    virtual bool ValueExists(const QString &section, const QString &key);

private:
    QString m_fileName;
};
