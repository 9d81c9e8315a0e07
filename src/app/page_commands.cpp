/*
 * Builds one name-to-command map from the program, teacher and sheet command groups and runs a
 * page's call through it, turning a thrown abort or error into a fixed answer; signedIn wraps a
 * command behind the sign-in check.
 */
#include "app/page_commands.h"

#include "app/app_error_handler.h"
#include "app/sign_in_controller.h"
#include "core/lectern_error.h"

PageCommandTable::PageCommandTable(PageCommandServices services) : m_services(std::move(services))
{
    m_program.addTo(m_commands);
    m_teacher.addTo(m_commands);
    m_sheets.addTo(m_commands);
}

QString PageCommandTable::execute(const PageCall &call)
{
    if (call.origin == PageOrigin::Stranger)
        return QString();
    const auto command = m_commands.constFind(call.command);
    if (command == m_commands.constEnd())
        return QString();
    try {
        return (*command)(call);
    } catch (const PageCommandAbort &) {
        return kAbortAnswer;
    } catch (const LecternError &error) {
        // Both error kinds reach the error handler, then fall through to kErrorAnswer.
        m_services.errors.HandleAppError(error.text());
    } catch (const std::exception &error) {
        m_services.errors.HandleAppError(QString::fromUtf8(error.what()));
    }
    return kErrorAnswer;
}

PageCommand PageCommands::signedIn(SignInController &signIn, PageCommand command)
{
    return [&signIn, command = std::move(command)](const PageCall &call) -> QString {
        return signIn.RequireSignedIn() ? command(call) : QString();
    };
}
