#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the program was told on its command line (the arguments after the program path).
struct CommandLine
{
    // The first argument unless it is one of the switches below: "parfile=" + path anywhere
    // in it, or a bare parameter file path.
    QString firstArgument;
    bool classMode = false;
    bool showPodMenu = false;
    // "--demo": the demo teacher signs in offline from the demo data file.
    bool demo = false;
    // Stream format of the database transport ("StreamFormat=<name>").
    QString streamFormat;

    // "--open-session CLASS_ID SHEET_ID [--kind interactive|test]": the session window of
    // the class and sheet opens at once.
    struct SessionRequest
    {
        int classId = 0;
        int sheetId = 0;
        bool test = false;
        int activityId = 0;    // a stored activity of the class with the sheet to continue; 0: a new one
        bool readOnly = false; // the activity is only looked at
    };
    std::optional<SessionRequest> openSession;

    static CommandLine parse(const QStringList &arguments);

    bool namesParameterFile() const { return !firstArgument.trimmed().isEmpty(); }
    // The parameter file named by the first argument, before completing a relative path:
    // the trimmed text after "parfile=", or the first argument as it stands.
    QString namedParameterFile() const;
    bool usesParfileSwitch() const;
};
