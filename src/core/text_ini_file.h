#pragma once

#include "core/ini_file.h"

// The local settings file: "[section]" headers and "key=value" lines in GBK, CR LF line ends.
// Section and key names are compared without regard to case. Every access opens, reads or
// rewrites, and closes the file, so changes made by another process are always seen and
// nothing holds the file open. A rewrite keeps the order of sections, keys and comments;
// a new key goes to the end of its section, a new section to the end of the file.
// A missing file reads as all defaults; the first write creates it (its folder must exist).
class TextIniFile : public IniFile
{
public:
    explicit TextIniFile(const QString &fileName) : IniFile(fileName) {}

    // When on, every write leaves the file readable and writable by its owner only.
    void setOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) override;
    // Line breaks in the value are stored as spaces: a value is one line.
    void WriteString(const QString &section, const QString &key, const QString &value) override;
    QStringList ReadSection(const QString &section) override;
    QStringList ReadSections() override;
    QStringList ReadSectionValues(const QString &section) override;
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &key) override;
    // Every write is already on disk.
    void UpdateFile() override {}

private:
    bool m_ownerOnly = false;
};
