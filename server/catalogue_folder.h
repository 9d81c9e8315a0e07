#pragma once

#include <QString>
#include <QStringList>

class StatementCatalogue;

// Reads the *.sql files of a folder, in name order, into a catalogue; answers the problems
// found, each with the file's name.
QStringList loadCatalogueFolder(const QString &folder, StatementCatalogue &catalogue);
