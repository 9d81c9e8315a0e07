/*
 * Copies the launch parameters into the sign-in context and returns the names of the entries
 * taken.
 */
#include "app/launch_parameters.h"

#include "app/sign_in_context.h"

using namespace Qt::Literals::StringLiterals;

QStringList applyLaunchParameters(const ParameterFile::Entries &entries, SignInContext &context)
{
    QStringList applied;
    // An empty value counts as absent, so an entry set to nothing leaves the context's field
    // unchanged.
    auto present = [&](const QString &name) { return !ParameterFile::value(entries, name).isEmpty(); };
    auto take = [&](const QString &name) {
        applied.append(name);
        return ParameterFile::value(entries, name);
    };

    if (present(u"SID"_s)) {
        context.sessionId = take(u"SID"_s);
        context.startedFromWebPortal = true;
    }
    if (present(u"WebServer"_s)) {
        context.webServer = take(u"WebServer"_s);
        context.parameterWebServer = context.webServer;
    }
    if (present(u"IsapiServer"_s))
        context.isapiServer = take(u"IsapiServer"_s);
    if (present(u"Server"_s))
        context.logonDatabase = take(u"Server"_s);
    if (present(u"User"_s)) {
        context.loginName = take(u"User"_s);
        context.displayName = context.loginName;
        // Pass is read only when User is present and is not listed in applied; the display name
        // starts as the login name.
        context.password = ParameterFile::unscramblePassword(ParameterFile::value(entries, u"Pass"_s));
        context.startedByLauncher = true;
    }
    return applied;
}

// Same test as the User branch, so true exactly when applyLaunchParameters sets startedByLauncher.
bool wantsSignIn(const ParameterFile::Entries &entries)
{
    return !ParameterFile::value(entries, u"User"_s).isEmpty();
}
