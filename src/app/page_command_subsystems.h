#pragma once

#include <QString>

// The windows and services that page commands hand over to and that other parts of the
// program provide. Each is optional: while one is missing, its commands tell the teacher
// that the function is not available yet.

// The sheet design window.
class SheetDesign
{
public:
    virtual ~SheetDesign() = default;
    // sheetId 0 or less creates a new sheet; answers what the window returns.
    virtual QString open(int mode, int sheetId) = 0;
    // Exports through the design window onto the stick or disk.
    virtual QString exportToDataFile(int first, int second) = 0;
};

// The Word import window.
class WordImport
{
public:
    virtual ~WordImport() = default;
    virtual void open() = 0;
};

// The question editors of a sheet's questions, of the question library and the
// knowledge points; each command's parameters are handed over as the page sent them.
class QuestionEditors
{
public:
    virtual ~QuestionEditors() = default;
    virtual QString editSheetQuestion(const QString &command, const QString &param1, const QString &param2) = 0;
    virtual QString editBatch(int sheetId, const QString &text) = 0;
    virtual QString editLibraryQuestion(const QString &command, const QString &param1, const QString &param2) = 0;
    virtual QString editKnowledgePoints(bool libraryQuestion, const QString &questionId, const QString &data) = 0;
};

// The modal HTML editor window.
class HtmlEditor
{
public:
    virtual ~HtmlEditor() = default;
    virtual void edit(const QString &html, const QString &data) = 0;
    virtual QString command(const QString &command, const QString &argument) = 0;
};

// The presentation add-in manager.
class PresentationAddIn
{
public:
    virtual ~PresentationAddIn() = default;
    virtual void edit(const QString &presentation, const QString &data) = 0;
    virtual QString select(const QString &presentation, const QString &data) = 0;
};

// The settings window.
class SettingsWindow
{
public:
    virtual ~SettingsWindow() = default;
    virtual void open() = 0;
};

// The browser's proxy settings.
class ProxySettings
{
public:
    virtual ~ProxySettings() = default;
    // The browser's proxy for the protocol, unless the address's host goes direct.
    virtual QString proxyFor(const QString &protocol, const QString &address) = 0;
    // The service that names a SOCKS proxy for an HTTP proxy.
    virtual void setProxyLookupUrl(const QString &url) = 0;
};

// The lists the pages read from the school's server; the answers are the page lists.
class ServerPageLists
{
public:
    virtual ~ServerPageLists() = default;
    virtual QString sections(int classId, const QString &courseName) = 0;
    virtual QString onlineSheets(int classId, int sectionId) = 0;
};

// The reports of stored activities in the report window.
class StoredReports
{
public:
    virtual ~StoredReports() = default;
    // The teacher picks one of the activities of a sheet of the offline data.
    virtual void openOffline(int sheetId) = 0;
    // From the school database: the activity itself when class, sheet and activity are all
    // known (at least 1), else the teacher picks class, sheet and activity.
    virtual void openOnline(int classId, int sheetId, int activityId) = 0;
};

struct PageSubsystems
{
    SheetDesign *sheetDesign = nullptr;
    WordImport *wordImport = nullptr;
    QuestionEditors *questionEditors = nullptr;
    HtmlEditor *htmlEditor = nullptr;
    PresentationAddIn *presentationAddIn = nullptr;
    SettingsWindow *settingsWindow = nullptr;
    ProxySettings *proxySettings = nullptr;
    ServerPageLists *serverLists = nullptr;
    StoredReports *reports = nullptr;
};
