#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class PageCommandHandler;
struct SignInContext;

// Answers the bridge's prompts of every hosted page: a call from the program's pages or
// the configured web server goes to the command handler; a stranger's call gets an empty
// answer and nothing runs.
class PageCallRouter
{
public:
    // The web server is read from signIn at each call: it changes with the debug switch
    // and the parameter file. signIn must outlive the router.
    PageCallRouter(const QString &htmlFolder, const SignInContext &signIn);

    void setHandler(PageCommandHandler *handler) { m_handler = handler; }

    // The answer to a prompt of the page at pageUrl; nothing when the prompt is no call
    // (the page asked the teacher something itself).
    std::optional<QString> answer(const QUrl &pageUrl, const QString &message, const QString &defaultText) const;

private:
    QString m_htmlFolder;
    const SignInContext &m_signIn;
    PageCommandHandler *m_handler = nullptr;
};
