/*
 * Starts a detached new copy of the program that carries the current sign-in. parameters builds
 * the hand-over entries and arguments the command line; RestartWithParameters writes the entries
 * to the default parameter file and starts the copy with the restart mark in its environment.
 */
#include "app/restart.h"

#include "app/sign_in_context.h"
#include "core/lectern_error.h"
#include "core/program_paths.h"

#include <QFileInfo>
#include <QProcess>

using namespace Qt::Literals::StringLiterals;

namespace Restart {

ParameterFile::Entries parameters(const SignInContext &context, bool keepSessionId)
{
    return {
        {u"SID"_s, keepSessionId ? context.sessionId : QString()},
        {u"WebServer"_s, context.webServer},
        {u"Server"_s, context.logonDatabase},
        {u"User"_s, context.loginName},
        {u"Pass"_s, ParameterFile::scramblePassword(context.password)},
    };
}

QStringList arguments(const ProgramPaths &paths, Mode mode)
{
    // The parameter file lies beside the program unless that folder is read-only.
    const QString file = paths.defaultParameterFile();
    // ProgramFolder ends with '/', so one is appended to the file's folder; e.g. /opt/app/par.ini
    // with /opt/app/ gives parfile=par.ini.
    const bool besideProgram = QFileInfo(file).absolutePath() + u'/' == paths.ProgramFolder();
    QStringList arguments{u"parfile="_s + (besideProgram ? QFileInfo(file).fileName() : file)};
    if (mode == ClassMode)
        arguments.append(u"classmode"_s);
    return arguments;
}

int takeOldCopyWait()
{
    const bool restarted = qEnvironmentVariableIsSet(kRestartedVariable);
    qunsetenv(kRestartedVariable);
    return restarted ? kOldCopyWaitMs : 0;
}

void RestartWithParameters(Mode mode, const ProgramPaths &paths, const SignInContext &context, bool keepSessionId)
{
    // The file is written before the copy starts, so it is in place for the new copy; a failed
    // write throws before anything starts.
    ParameterFile::write(paths.defaultParameterFile(), parameters(context, keepSessionId));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kRestartedVariable), u"1"_s);
    QProcess process;
    process.setProgram(paths.programFile());
    process.setArguments(arguments(paths, mode));
    process.setProcessEnvironment(environment);
    if (!process.startDetached())
        throw LecternError(u"无法重新启动程序：\r\n"_s + paths.programFile());
}

} // namespace Restart
