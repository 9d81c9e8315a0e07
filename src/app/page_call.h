#pragma once

#include <QString>

// Where the page that calls the program comes from. Only the program's own pages and the
// configured web server may call at all; commands that hand out the stored password answer
// the program's own pages only.
enum class PageOrigin {
    ProgramPage, // a file of the program's html folder
    WebServer,   // the configured web server (the school's portal)
    Stranger,    // anything else: it gets an empty answer and nothing is done
};

// One call of window.external.ExecCmd(cmd, param1, param2) from a hosted page.
struct PageCall
{
    QString command;
    QString param1;
    QString param2;
    PageOrigin origin = PageOrigin::Stranger;
};

// Answers the calls of hosted pages. Errors are shown by the handler itself and answered
// kErrorAnswer; an abort (the teacher cancelled) answers kAbortAnswer without a message.
class PageCommandHandler
{
public:
    static inline const QString kErrorAnswer = QStringLiteral("[ERROR]");
    static inline const QString kAbortAnswer = QStringLiteral("[ABORT]");

    virtual ~PageCommandHandler() = default;
    virtual QString execute(const PageCall &call) = 0;
};
