/*
 * Registers into a PageCommandMap the page commands that open sheets, sessions, reports, editors
 * and windows, plus the print-list commands. Most handlers pass the work to PageCommandServices or
 * to an optional subsystem fetched with PageCommands::require, and they report a refusal by
 * throwing LecternError. Some commands only store state for a later call. Q8_OPEN_CLASS_ACT and
 * Q8_OPEN_PODSHEET_NUM fill m_remembered, which the next Q8_OPENSHEET or Q8_USB_OPENSHEET takes
 * and resets. Q8_WBURL_SETRESULT feeds Q8_WBURL_GETRESULT, and the Q8_PRINT_* commands build,
 * print and count a list of pages. Deleting an offline sheet blanks its entry under the data-file
 * token and then saves the offline data.
 */
#include "app/page_command_sheets.h"

#include "app/app_state.h"
#include "app/page_command_links.h"
#include "app/page_command_values.h"
#include "app/page_windows.h"
#include "app/sign_in_context.h"
#include "app/sign_in_controller.h"
#include "core/dialogs.h"
#include "core/lectern_error.h"
#include "core/program_info.h"
#include "model/data_level.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "userdata/q8_user.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The session opener's refusal is the teacher's text.
QString opened(const QString &refusal)
{
    // An empty refusal means the opener succeeded, and the command answers an empty string. Any
    // other text ends the command as a LecternError carrying that text.
    if (!refusal.isEmpty())
        throw LecternError(refusal);
    return QString();
}

// Held while the teacher's data file is rewritten, so that the background save waits.
class DataFileTokenHold
{
public:
    // The token is taken in the constructor, waiting at most kDataFileTokenWaitMs. If that fails
    // the constructor throws, and since a destructor does not run after a throwing constructor, a
    // token that was never acquired is never released.
    explicit DataFileTokenHold(PageProgramActions &program) : m_program(program)
    {
        if (!m_program.acquireDataFileToken(PageSheetCommands::kDataFileTokenWaitMs))
            throw LecternError(PageSheetCommands::kDataFileBusy);
    }
    // Releases the token on every way out of the holder's scope, including a throw from the
    // rewrite or from the save.
    ~DataFileTokenHold() { m_program.releaseDataFileToken(); }
    // Copying is disabled so that one acquisition is released exactly once.
    DataFileTokenHold(const DataFileTokenHold &) = delete;
    DataFileTokenHold &operator=(const DataFileTokenHold &) = delete;

private:
    PageProgramActions &m_program;
};

} // namespace

// Inserts the title exactly as given into the confirmation question shown to the teacher.
QString PageSheetCommands::deleteQuestion(const QString &title)
{
    return u"确定要删除试卷 "_s + title + u" 和其答题信息吗？此操作只从离线库中删除记录，不会影响服务器上的数据。"_s;
}

void PageSheetCommands::addTo(PageCommandMap &commands)
{
    PageCommandServices &s = m_services;

    // Opens nothing. It only stores the class and activity, and they stay stored until openSheet
    // copies and resets them; toInt throws on a parameter that is not a number.
    commands[u"Q8_OPEN_CLASS_ACT"_s] = [this](const PageCall &call) -> QString {
        m_remembered.classId = PageValues::toInt(call.param1);
        m_remembered.activityId = PageValues::toInt(call.param2);
        return QString();
    };
    commands[u"Q8_OPEN_PODSHEET_NUM"_s] = [this](const PageCall &call) -> QString {
        m_remembered.deviceSheetNumber = PageValues::toInt(call.param1);
        return QString();
    };
    // Anything before the first comma of param1 is dropped, so "12,Maths" gives the course
    // "Maths", and a text without a comma is used whole. param2 is split on commas, and value()
    // yields an empty string for a missing entry, so "7" passes "7" and an empty second id.
    commands[u"Q8_ACTONCE_COURSENAME"_s] = [&s](const PageCall &call) -> QString {
        const qsizetype comma = call.param1.indexOf(u',');
        const QString course = comma >= 0 ? call.param1.mid(comma + 1) : call.param1;
        const QStringList ids = call.param2.split(u',');
        s.sessions.rememberInstantCourse(course, ids.value(0), ids.value(1));
        return QString();
    };
    // Both open commands share openSheet; they differ only in the flag that says the sheet comes
    // from the offline data.
    commands[u"Q8_OPENSHEET"_s] = [this](const PageCall &call) -> QString { return openSheet(call, false); };
    commands[u"Q8_USB_OPENSHEET"_s] = [this](const PageCall &call) -> QString { return openSheet(call, true); };
    // Only deletion is wrapped by PageCommands::signedIn among the sheet-opening commands.
    commands[u"Q8_USB_DELETESHEET"_s] =
        PageCommands::signedIn(s.signIn, [this](const PageCall &call) -> QString { return deleteOfflineSheet(call); });
    commands[u"Q8_OPEN_WEIKE"_s] = [&s](const PageCall &call) -> QString {
        return opened(s.sessions.openCourseware(PageValues::toInt(call.param1)));
    };
    commands[u"Q8_OPENCHECKIN"_s] = [&s](const PageCall &call) -> QString {
        // A missing or non-numeric parameter opens the roll call with 0, whereas the courseware
        // command above throws for a non-number.
        return opened(s.sessions.openRollCall(PageValues::toIntOrZero(call.param1)));
    };
    // Design is refused before the subsystem is looked up, so in offline-preferred mode the
    // teacher gets kNoDesignOffline even when no design window is installed.
    commands[u"Q8_OPENDESIGN"_s] = [this](const PageCall &call) -> QString {
        refuseDesignOffline();
        return PageCommands::require(m_services.subsystems.sheetDesign)
            .open(PageValues::toIntOrZero(call.param1), PageValues::toIntOrZero(call.param2));
    };
    commands[u"Q8_EXPSHEETTOUSB"_s] = [this](const PageCall &call) -> QString {
        refuseDesignOffline();
        const int first = PageValues::toInt(call.param1);
        const int second = PageValues::toInt(call.param2);
        return PageCommands::require(m_services.subsystems.sheetDesign).exportToDataFile(first, second);
    };
    commands[u"Q8_OPENCONFIG"_s] = [&s](const PageCall &) -> QString {
        PageCommands::require(s.subsystems.settingsWindow).open();
        return QString();
    };
    // Answers 1 once the window has been opened, without using any result from the import window.
    commands[u"Q8_IMPSHEETDOC"_s] = [&s](const PageCall &) -> QString {
        PageCommands::require(s.subsystems.wordImport).open();
        return u"1"_s;
    };
    // When PageLinks::addressFor gives an empty address, nothing is opened and the command still
    // answers an empty string.
    commands[u"Q8_OPENWEB"_s] = [&s](const PageCall &call) -> QString {
        const QString address = PageLinks::addressFor(call.param1, call.param2, s.links);
        if (!address.isEmpty())
            s.windows.openExternalUrl(address);
        return QString();
    };
    commands[u"Q8_OPT_Q8CPODSELECT"_s] = [&s](const PageCall &call) -> QString {
        // Only the exact text YES turns the setting on; any other value, lowercase included, turns
        // it off.
        s.program.setPodKeyStartsSessions(call.param1 == u"YES"_s);
        return PageCommands::kOk;
    };
    commands[u"Q8_USB_UPLOAD"_s] = [&s](const PageCall &) -> QString { return s.program.uploadOfflineData(); };
    commands[u"Q8_WBURL_SETRESULT"_s] = [this](const PageCall &call) -> QString {
        m_dialogResult = call.param1;
        return PageCommands::kOk;
    };
    commands[u"Q8_WBURL_GETRESULT"_s] = [this](const PageCall &) -> QString { return m_dialogResult; };
    // Registered so that the page's call finds a handler; it does nothing and answers an empty
    // string.
    commands[u"Q8_PODGAMEA"_s] = [](const PageCall &) -> QString { return QString(); };
    addEditorCommands(commands);
    addPrintCommands(commands);
}

void PageSheetCommands::addEditorCommands(PageCommandMap &commands)
{
    PageSubsystems &subsystems = m_services.subsystems;
    // One handler serves several command names, and it passes the command name on so the editor
    // can tell them apart.
    const PageCommand sheetQuestion = [&subsystems](const PageCall &call) -> QString {
        return PageCommands::require(subsystems.questionEditors)
            .editSheetQuestion(call.command, call.param1, call.param2);
    };
    for (const QString &command :
         {u"Q8_NEWQUES"_s, u"Q8_EDITQUES"_s, u"Q8_INSERTQUES"_s, u"Q8_INSERTQUES_TOGROUP"_s, u"Q8_ADDSUBQUES"_s})
        commands[command] = sheetQuestion;
    const PageCommand libraryQuestion = [&subsystems](const PageCall &call) -> QString {
        return PageCommands::require(subsystems.questionEditors)
            .editLibraryQuestion(call.command, call.param1, call.param2);
    };
    // Q8_BATEDITQLIB goes to the library editor with the raw parameters, while Q8_BATEDITQUES
    // below goes to editBatch with a numeric sheet id.
    for (const QString &command : {u"Q8_NEWLIBQUES"_s, u"Q8_EDITLIBQUES"_s, u"Q8_ADDLIBSUBQUES"_s, u"Q8_BATEDITQLIB"_s})
        commands[command] = libraryQuestion;
    // The sheet id is read leniently, so an empty or malformed id becomes 0.
    commands[u"Q8_BATEDITQUES"_s] = [&subsystems](const PageCall &call) -> QString {
        return PageCommands::require(subsystems.questionEditors)
            .editBatch(PageValues::toIntOrZero(call.param1), call.param2);
    };
    commands[u"Q8_QUESKPOINT"_s] = [&subsystems](const PageCall &call) -> QString {
        return PageCommands::require(subsystems.questionEditors).editKnowledgePoints(false, call.param1, call.param2);
    };
    commands[u"Q8_QLIBKPOINT"_s] = [&subsystems](const PageCall &call) -> QString {
        return PageCommands::require(subsystems.questionEditors).editKnowledgePoints(true, call.param1, call.param2);
    };
    commands[u"Q8_OPEN_WEB_HTMLEDIT"_s] = [&subsystems](const PageCall &call) -> QString {
        PageCommands::require(subsystems.htmlEditor).edit(call.param1, call.param2);
        return PageCommands::kOk;
    };
    commands[u"Q8_WEB_HTMLEDIT_CMD"_s] = [&subsystems](const PageCall &call) -> QString {
        return PageCommands::require(subsystems.htmlEditor).command(call.param1, call.param2);
    };
    commands[u"Q8_EDITPPT"_s] = [&subsystems](const PageCall &call) -> QString {
        PageCommands::require(subsystems.presentationAddIn).edit(call.param1, call.param2);
        return PageCommands::kOk;
    };
    commands[u"Q8_SELECTPPT"_s] = [&subsystems](const PageCall &call) -> QString {
        return PageCommands::require(subsystems.presentationAddIn).select(call.param1, call.param2);
    };
}

void PageSheetCommands::addPrintCommands(PageCommandMap &commands)
{
    // Empties the list and zeroes the printed-page count, so the count then covers only pages
    // printed after this reset.
    commands[u"Q8_PRINT_RESET"_s] = [this](const PageCall &) -> QString {
        m_printList.clear();
        m_printedPages = 0;
        return PageCommands::kOk;
    };
    commands[u"Q8_PRINT_ADDURL"_s] = [this](const PageCall &call) -> QString {
        // Portal pages name their own addresses relative to the web server.
        const bool absolute = call.param2.startsWith(u"http://"_s) || call.param2.startsWith(u"https://"_s);
        // Each entry is written as name=address. A relative address gets the web server text put
        // directly in front, with no slash added or removed: server text S and /a.html give
        // S/a.html.
        m_printList.append(call.param1 + u'=' + (absolute ? call.param2 : m_services.context.webServer + call.param2));
        return PageCommands::kOk;
    };
    commands[u"Q8_PRINT_URLS"_s] = [this](const PageCall &call) -> QString {
        // An empty list prints nothing. The list is not cleared after printing, so another
        // Q8_PRINT_URLS prints the same pages again until Q8_PRINT_RESET.
        if (!m_printList.isEmpty())
            m_services.windows.printPages(m_printList, PageValues::toIntOrZero(call.param1));
        return PageCommands::kOk;
    };
    commands[u"Q8_PRINT_URL_READY"_s] = [this](const PageCall &) -> QString {
        // Counts each page the print window reports as ready; printedPages reads this count.
        ++m_printedPages;
        return PageCommands::kOk;
    };
}

void PageSheetCommands::refuseDesignOffline() const
{
    // OfflinePreferred is read on every call, so a change of mode takes effect at the next design
    // or export command.
    if (m_services.state.OfflinePreferred)
        throw LecternError(kNoDesignOffline);
}

QString PageSheetCommands::openSheet(const PageCall &call, bool offlineSheet)
{
    // The remembered class, activity and device sheet number are taken and reset before anything
    // can throw. They therefore apply to this one opening only, even if reading param2 then fails.
    SessionOpener::SheetOpening opening = m_remembered;
    m_remembered = {};
    opening.sheetId = PageValues::toIntOrZero(call.param1);
    opening.mode = PageValues::toInt(call.param2);
    opening.offlineSheet = offlineSheet;
    // Report mode opens the report window instead of a session. The offline variant needs only the
    // sheet id, while the online one also uses the remembered class and activity.
    if (opening.mode == kReportMode) {
        StoredReports &reports = PageCommands::require(m_services.subsystems.reports);
        if (offlineSheet)
            reports.openOffline(opening.sheetId);
        else
            reports.openOnline(opening.classId, opening.sheetId, opening.activityId);
        return QString();
    }
    return opened(m_services.sessions.openSheet(opening));
}

// Only param2 is read. A missing teacher record, an id below 1 or an id that is not found answers
// an empty string and changes nothing, though toInt still throws for a param2 that is not a
// number.
QString PageSheetCommands::deleteOfflineSheet(const PageCall &call)
{
    TQ8User *record = m_services.signIn.teacherRecord();
    const int sheetId = PageValues::toInt(call.param2);
    if (!record || sheetId < 1)
        return QString();
    TQ8ExamSheet *sheet = record->Sheets().FindById(sheetId);
    if (!sheet)
        return QString();
    // A sheet with data still waiting to upload is refused with its title before the teacher is
    // asked anything.
    if (sheet->HasPendingUpload())
        throw LecternError(sheet->Title + u' ' + kNotUploadedSuffix);
    // If the teacher declines, the command ends with PageCommandAbort before the token is taken,
    // so nothing is changed.
    if (!m_services.dialogs.confirm(ProgramInfo::kTitle, deleteQuestion(sheet->Title)))
        throw PageCommandAbort();
    // The token is held from here until the return, covering both the in-memory blanking and
    // SaveOffline. If it cannot be had within the wait, the sheet is left untouched.
    const DataFileTokenHold token(m_services.program);
    // The entry stays in the list rather than being removed, so the sheets after it keep their
    // positions.
    sheet->Clear();
    sheet->Title = kBlankTitle;
    sheet->DataLevel = DataLevel::New;
    m_services.signIn.SaveOffline(QString());
    return kNeedRefresh;
}
