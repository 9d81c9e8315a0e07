#pragma once

#include <QString>

// Who is signing in and where to: filled from the parameter file, the sign-in page and
// the settings, and read by the sign-in and the database session.
struct SignInContext
{
    QString sessionId;       // web session id of the portal sign-in
    QString webServer;       // base address of the portal (scheme, host, port, path prefix)
    QString parameterWebServer; // the portal address a parameter file supplied
    QString isapiServer;     // address of the middleware's web proxy
    QString logonDatabase;   // logon database string of the database session
    QString loginName;
    QString displayName;
    QString password;        // kept in memory only
    bool startedByLauncher = false;
    bool startedFromWebPortal = false;
    bool scriptDebugging = false;
};
