#pragma once

#include "storage/ora_db_ini_file.h"

// The database container the program creates: callers name the child sections they do
// not want loaded (e.g. "TQ8ExamActivity" when only a sheet's questions are wanted).
class TQ8OraDBIniFile final : public TOraDBIniFile
{
public:
    using TOraDBIniFile::TOraDBIniFile;

    QStringList SkipSections;

protected:
    bool skipsSection(const QString &name) const override
    {
        return SkipSections.contains(name, Qt::CaseInsensitive);
    }
};
