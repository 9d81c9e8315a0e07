// The program's own pages (html/) in a real browser, with a stand-in for the program's
// external object: it answers from a table the test sets and records every call. With
// LECTERN_SCREENSHOT_DIR set, the start and sign-in pages are saved there as PNG.
#include "support/wait.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Marks console lines that record a call, so javaScriptConsoleMessage can tell them from other
// messages.
const QString kCallPrefix = u"lectern-call:"_s;

// The stand-in for window.external, put into every page before its own scripts run. An
// answer is looked up by "command|param1" first, then by the command; unknown: empty.
const QString kExternalStub = uR"(
(() => {
    const answers = %1;
    const external = {
        ExecCmd(command, param1, param2) {
            console.log("%2" + JSON.stringify([command, param1, param2]));
            const key = command + "|" + param1;
            if (key in answers) return answers[key];
            return command in answers ? answers[command] : "";
        }
    };
    Object.defineProperty(window, "external", { value: external, configurable: true });
})();
)"_s;

// One recorded call. The defaulted == lets EXPECT_EQ compare whole lists of calls.
struct PageCallRecord
{
    QString command;
    QString param1;
    QString param2;
    bool operator==(const PageCallRecord &) const = default;
};

// Found by gtest through argument-dependent lookup, so failures print calls as command(param1,
// param2).
void PrintTo(const PageCallRecord &call, std::ostream *out)
{
    *out << u"%1(%2, %3)"_s.arg(call.command, call.param1, call.param2).toStdString();
}

// A page that keeps the stand-in's calls and the page's script errors.
class RecordingPage final : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

    QList<PageCallRecord> calls;
    QStringList scriptErrors;

protected:
    // The stub logs each call as the prefix plus the JSON array [command, param1, param2]. A
    // missing parameter becomes null in JSON and is read back as an empty string.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        if (message.startsWith(kCallPrefix)) {
            const QJsonArray call = QJsonDocument::fromJson(message.mid(kCallPrefix.size()).toUtf8()).array();
            calls.append({call[0].toString(), call[1].toString(), call[2].toString()});
        } else if (level == ErrorMessageLevel) {
            scriptErrors.append(u"%1:%2 %3"_s.arg(source).arg(line).arg(message));
        }
    }
};

} // namespace

class HtmlPagesTest : public ::testing::Test
{
protected:
    // Runs before any test of the suite creates a page, so the browser starts without its sandbox.
    static void SetUpTestSuite() { qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); }

    // Shown at 1024 by 768 so that layout, offsetParent visibility checks and screenshots work on
    // a real size.
    HtmlPagesTest()
    {
        m_view.setPage(m_page.get());
        m_view.resize(1024, 768);
        m_view.show();
    }

    // Checked on teardown, so every test fails on a script error without checking for one itself.
    ~HtmlPagesTest() override
    {
        EXPECT_TRUE(m_page->scriptErrors.isEmpty()) << m_page->scriptErrors.join(u'\n').toStdString();
    }

    // Loads a page of the source tree's html/ with the program answering from answers, and
    // waits until the page has asked what it needs.
    void load(const QString &page, const QJsonObject &answers)
    {
        // Set before loading, so the stub is in place at document creation, before the page's own
        // scripts run.
        setAnswers(answers);
        // Marks the old page 'leaving' so the wait below cannot mistake it for the new one; the
        // guard covers a blank page without a body.
        evaluate(u"document.body && (document.body.dataset.ready = 'leaving')"_s);
        // Pages are named relative to the source tree's html/ folder.
        m_page->load(QUrl::fromLocalFile(QDir(QStringLiteral(LECTERN_SOURCE_DIR "/html")).filePath(page)));
        ASSERT_TRUE(waitForPage(QFileInfo(page).fileName()));
    }

    void setAnswers(const QJsonObject &answers)
    {
        QWebEngineScript stub;
        stub.setName(u"external"_s);
        // DocumentCreation in MainWorld runs the stub in the page's own script context before its
        // scripts, so the page sees it as window.external. %1 takes the answers as JSON and %2 the
        // prefix.
        stub.setInjectionPoint(QWebEngineScript::DocumentCreation);
        stub.setWorldId(QWebEngineScript::MainWorld);
        stub.setSourceCode(kExternalStub.arg(QString::fromUtf8(QJsonDocument(answers).toJson()), kCallPrefix));
        // Cleared first, so each load answers from the latest table only.
        m_page->scripts().clear();
        m_page->scripts().insert(stub);
    }

    // Waits until the page named fileName has been set up by its script.
    bool waitForPage(const QString &fileName)
    {
        // Ready once the path ends with the file name and the page's script has set data-ready to
        // 'true'.
        const QString ready =
            u"location.pathname.endsWith('/%1') && !!document.body && document.body.dataset.ready === 'true'"_s.arg(
                fileName);
        return waitUntil([&] { return evaluate(ready).toBool(); });
    }

    bool waitForReady() { return waitForPage(m_page->url().fileName()); }

    void reload()
    {
        // Set to 'reloading' so the wait sees the reloaded page set it back to 'true'.
        evaluate(u"document.body.dataset.ready = 'reloading'"_s);
        m_page->triggerAction(QWebEnginePage::Reload);
        ASSERT_TRUE(waitForReady());
    }

    QVariant evaluate(const QString &script)
    {
        // runJavaScript answers later; the result lives in a shared_ptr so a callback arriving
        // after a timed-out wait still writes into live storage. On timeout an empty QVariant is
        // returned.
        const auto result = std::make_shared<std::optional<QVariant>>();
        m_page->runJavaScript(script, [result](const QVariant &value) { *result = value; });
        EXPECT_TRUE(waitUntil([&] { return result->has_value(); })) << script.toStdString();
        return result->value_or(QVariant());
    }

    QString text(const QString &id)
    {
        return evaluate(u"document.getElementById('%1').textContent"_s.arg(id)).toString();
    }
    bool visible(const QString &id)
    {
        // offsetParent is null when the element or an ancestor is not displayed.
        return evaluate(u"document.getElementById('%1').offsetParent !== null"_s.arg(id)).toBool();
    }
    // The selector goes inside double quotes, so selectors must use single quotes or none, as in
    // input[name=mode][value=offline].
    void click(const QString &selector) { evaluate(u"document.querySelector(\"%1\").click()"_s.arg(selector)); }

    // The calls of one command, in the order they were made.
    QList<PageCallRecord> callsOf(const QString &command) const
    {
        QList<PageCallRecord> found;
        for (const PageCallRecord &call : m_page->calls)
            if (call.command == command)
                found.append(call);
        return found;
    }

    bool waitForCall(const QString &command)
    {
        return waitUntil([&] { return !callsOf(command).isEmpty(); });
    }

    void saveScreenshot(const QString &name)
    {
        // Without LECTERN_SCREENSHOT_DIR nothing is saved.
        const QString folder = qEnvironmentVariable("LECTERN_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        // The view shows the page some frames after the page has been set up.
        evaluate(u"requestAnimationFrame(() => requestAnimationFrame(() => document.body.dataset.drawn = 'true'))"_s);
        ASSERT_TRUE(waitUntil([&] { return evaluate(u"document.body.dataset.drawn"_s) == u"true"_s; }));
        QImage shot;
        QImage previous;
        // Grabs until two grabs in a row are equal, so the saved image is a settled one;
        // std::exchange keeps the last grab as previous.
        ASSERT_TRUE(waitUntil([&] {
            previous = std::exchange(shot, m_view.grab().toImage());
            return !previous.isNull() && shot == previous;
        }));
        ASSERT_TRUE(shot.save(QDir(folder).filePath(name)));
    }

    // The answers of a signed-in teacher that most tests build on.
    static QJsonObject signedIn()
    {
        return {{u"Q8_USERISLOGGEDIN"_s, u"true"_s},
                {u"Q8_GETAPPTITLE"_s, u"晨曦学堂 (LX 3.1.2.521)"_s},
                {u"Q8_GET_USERINFO"_s, u"欢迎您，王芳老师"_s}};
    }

    QWebEngineProfile m_profile; // off the record: every test starts with empty storage
    // Built on m_profile and declared after it, so the page is destroyed before its profile.
    std::unique_ptr<RecordingPage> m_page = std::make_unique<RecordingPage>(&m_profile);
    QWebEngineView m_view;
};

// A teacher who is not signed in is offered only sign-in, and no user info is asked for. The click
// follows the program's backslash path "html1.1\login.html" to /html/html1.1/login.html.
TEST_F(HtmlPagesTest, TheStartPageOffersSignInToATeacherNotSignedIn)
{
    load(u"start.html"_s, {{u"Q8_USERISLOGGEDIN"_s, u"false"_s}, {u"Q8_GETLOGINPAGE"_s, u"html1.1\\login.html"_s}});
    EXPECT_TRUE(visible(u"signIn"_s));
    EXPECT_FALSE(visible(u"startClass"_s));
    EXPECT_TRUE(callsOf(u"Q8_GET_USERINFO"_s).isEmpty());

    click(u"#signIn"_s);
    EXPECT_TRUE(waitForPage(u"login.html"_s));
    EXPECT_TRUE(m_page->url().path().endsWith(u"/html/html1.1/login.html"_s));
}

TEST_F(HtmlPagesTest, TheStartPageWelcomesTheTeacherAndStartsAClassInTheSignedInMode)
{
    QJsonObject answers = signedIn();
    // The program answers with addUsbSheet calls, one per sheet. The second call has id 0 and
    // empty texts and is expected to give no row.
    answers[u"Q8_USB_GETSHEETLISTINFO|JAVASCRIPT"_s] =
        u"addUsbSheet(1,12,\"一元一次方程\",\"课堂练习\",\"第一中学\",\"2026-09-01\");\r\n"
        u"addUsbSheet(2,0,\"\",\"\",\"\",\"\");\r\n"
        u"addUsbSheet(3,15,\"期中复习\",\"课堂小测\",\"第一中学\",\"2026-10-20\");"_s;
    answers[u"Q8_GET_CLASSLIST"_s] = u"{id:3,name:\"初一(2)班\"},{id:4,name:\"初一(3)班\"}"_s;
    load(u"start.html"_s, answers);
    EXPECT_EQ(text(u"welcome"_s), u"欢迎您，王芳老师"_s);
    EXPECT_FALSE(visible(u"signIn"_s));
    for (const QString &function : {u"startClass"_s, u"upload"_s, u"settings"_s, u"signOut"_s, u"exit"_s})
        EXPECT_TRUE(visible(function)) << function.toStdString();
    EXPECT_EQ(evaluate(u"document.querySelectorAll('#sheetRows tr').length"_s).toInt(), 2) << "no empty position";
    // The two classes and one more option.
    EXPECT_EQ(evaluate(u"document.getElementById('classChoice').options.length"_s).toInt(), 3);
    saveScreenshot(u"start-page.png"_s);

    struct Row
    {
        QString signInMode;
        QString command;
    };
    // The sign-in mode stored in sessionStorage picks the command: offline gives Q8_USB_OPENSHEET
    // and online gives Q8_OPENSHEET, both with "0", "0".
    for (const Row &row : {Row {u"offline"_s, u"Q8_USB_OPENSHEET"_s}, Row {u"online"_s, u"Q8_OPENSHEET"_s}}) {
        SCOPED_TRACE(row.signInMode.toStdString());
        evaluate(u"sessionStorage.setItem('lectern.signInMode', '%1')"_s.arg(row.signInMode));
        m_page->calls.clear();
        click(u"#startClass"_s);
        ASSERT_TRUE(waitForCall(row.command));
        EXPECT_EQ(m_page->calls, (QList<PageCallRecord> {{row.command, u"0"_s, u"0"_s}}));
    }
}

// Opening a sheet first opens the class activity for the chosen class (4) and then the sheet, by
// its second addUsbSheet value (12). After a reload the class choice comes back and "openLast" is
// offered. openLast uses the remembered class 4 even with the choice set to 0.
TEST_F(HtmlPagesTest, ASheetOpensForTheChosenClassWhichTheStartPageRemembers)
{
    QJsonObject answers = signedIn();
    answers[u"Q8_USB_GETSHEETLISTINFO|JAVASCRIPT"_s] =
        u"addUsbSheet(1,12,\"一元一次方程\",\"课堂练习\",\"第一中学\",\"2026-09-01\");"_s;
    answers[u"Q8_GET_CLASSLIST"_s] = u"{id:3,name:\"初一(2)班\"},{id:4,name:\"初一(3)班\"}"_s;
    load(u"start.html"_s, answers);
    EXPECT_FALSE(visible(u"lastChoice"_s));

    evaluate(u"document.getElementById('classChoice').value = '4'"_s);
    m_page->calls.clear();
    click(u".open-sheet"_s);
    ASSERT_TRUE(waitForCall(u"Q8_USB_OPENSHEET"_s));
    EXPECT_EQ(m_page->calls, (QList<PageCallRecord> {{u"Q8_OPEN_CLASS_ACT"_s, u"4"_s, u"0"_s},
                                                     {u"Q8_USB_OPENSHEET"_s, u"12"_s, u"0"_s}}));

    reload();
    EXPECT_EQ(evaluate(u"document.getElementById('classChoice').value"_s).toString(), u"4"_s);
    EXPECT_TRUE(visible(u"lastChoice"_s));
    EXPECT_EQ(text(u"lastChoiceText"_s), u"试卷：一元一次方程，初一(3)班"_s);

    evaluate(u"document.getElementById('classChoice').value = '0'"_s);
    m_page->calls.clear();
    click(u"#openLast"_s);
    ASSERT_TRUE(waitForCall(u"Q8_USB_OPENSHEET"_s));
    EXPECT_EQ(m_page->calls, (QList<PageCallRecord>{{u"Q8_OPEN_CLASS_ACT"_s, u"4"_s, u"0"_s},
                                                    {u"Q8_USB_OPENSHEET"_s, u"12"_s, u"0"_s}}));
}

// Offline, a sheet's report opens with param2 "5" and the database's reports are hidden. Online,
// the reports button asks Q8_OPENSHEET for sheet 0 with "5".
TEST_F(HtmlPagesTest, ASheetsReportAndTheDatabasesReportsAreAskedForInTheReportMode)
{
    QJsonObject answers = signedIn();
    answers[u"Q8_USB_GETSHEETLISTINFO|JAVASCRIPT"_s] =
        u"addUsbSheet(1,12,\"一元一次方程\",\"课堂练习\",\"第一中学\",\"2026-09-01\");"_s;
    load(u"start.html"_s, answers);
    EXPECT_FALSE(visible(u"reports"_s)) << "offline the database's reports are not offered";
    m_page->calls.clear();
    click(u".open-report"_s);
    ASSERT_TRUE(waitForCall(u"Q8_USB_OPENSHEET"_s));
    EXPECT_EQ(m_page->calls, (QList<PageCallRecord> {{u"Q8_USB_OPENSHEET"_s, u"12"_s, u"5"_s}}));

    evaluate(u"sessionStorage.setItem('lectern.signInMode', 'online')"_s);
    reload();
    ASSERT_TRUE(visible(u"reports"_s));
    m_page->calls.clear();
    click(u"#reports"_s);
    ASSERT_TRUE(waitForCall(u"Q8_OPENSHEET"_s));
    EXPECT_EQ(m_page->calls, (QList<PageCallRecord> {{u"Q8_OPENSHEET"_s, u"0"_s, u"5"_s}}));
}

TEST_F(HtmlPagesTest, TheUploadReportIsShownAndAFailureAddsNothing)
{
    struct Row
    {
        QString answer;
        QString shown;
    };
    // A normal answer is shown as it stands, while [ABORT] and [ERROR] leave the message empty.
    for (const Row &row : {Row {u"已上传 3 次上课的答题数据。"_s, u"已上传 3 次上课的答题数据。"_s},
                           Row {u"[ABORT]"_s, QString()}, Row {u"[ERROR]"_s, QString()}}) {
        SCOPED_TRACE(row.answer.toStdString());
        QJsonObject answers = signedIn();
        answers[u"Q8_USB_UPLOAD"_s] = row.answer;
        load(u"start.html"_s, answers);
        click(u"#upload"_s);
        ASSERT_TRUE(waitForCall(u"Q8_USB_UPLOAD"_s));
        EXPECT_TRUE(waitUntil([&] { return text(u"message"_s) == row.shown; }));
        EXPECT_EQ(text(u"message"_s), row.shown);
        // Cleared for the next row, which loads the page anew.
        m_page->calls.clear();
    }
}

// Titles with markup, quotes, a doubled backslash and a line break come back as plain text in the
// cells. No img or b element is made, and the loose statement after the last addUsbSheet never
// runs, so window.pwned stays undefined.
TEST_F(HtmlPagesTest, SheetTitlesAreShownAsTextNeverRunAsMarkupOrScript)
{
    // As the program writes them: '"' already turned into "'", '\' doubled.
    QJsonObject answers = signedIn();
    answers[u"Q8_USB_GETSHEETLISTINFO|JAVASCRIPT"_s] =
        u"addUsbSheet(1,7,\"<img src=x onerror='window.pwned=1'>\",\"课堂练习\",\"<b>学校</b>\",\"2026-09-01\");\n"
        u"addUsbSheet(2,8,\"');window.pwned=2;//\",\"课堂小测\",\"C:\\\\试卷\\r\\n第二行\",\"2026-09-02\");\n"
        u"window.pwned=3;"_s;
    load(u"start.html"_s, answers);

    // The cells joined by '|', the last cell of each row being its report link.
    const QString cells = u"[...document.querySelectorAll('#sheetRows td')].map(c => c.textContent).join('|')"_s;
    EXPECT_EQ(evaluate(cells).toString(),
              u"1|<img src=x onerror='window.pwned=1'>|课堂练习|<b>学校</b>|2026-09-01|上课报表|"
              u"2|');window.pwned=2;//|课堂小测|C:\\试卷\r\n第二行|2026-09-02|上课报表"_s);
    EXPECT_EQ(evaluate(u"document.querySelectorAll('#sheetRows img, #sheetRows b').length"_s).toInt(), 0);
    // Waits for the load to complete, so that any handler an image could fire would already have
    // run.
    EXPECT_TRUE(waitUntil([&] { return evaluate(u"document.readyState"_s) == u"complete"_s; }));
    EXPECT_EQ(evaluate(u"String(window.pwned)"_s).toString(), u"undefined"_s);
}

// With AUTOLOGIN "1", the page signs in at once with the stored user and password, even though the
// last user differs. The password's quote characters and '<' reach the program unchanged, and the
// teacher lands on start.html.
TEST_F(HtmlPagesTest, AutomaticSignInSignsInOnceWithTheStoredNameAndGoesToTheStartPage)
{
    QJsonObject answers = signedIn();
    answers[u"Q8_LOGIN_GETLASTUSER"_s] = u"wang"_s;
    answers[u"Q8_LOGIN_GETLOGININFO|AUTOLOGIN"_s] = u"1"_s;
    answers[u"Q8_LOGIN_GETLOGININFO|USER"_s] = u"wangfang"_s;
    answers[u"Q8_LOGIN_GETLOGININFO|PASS"_s] = u"s3cret\"'<"_s;
    answers[u"Q8_LOGIN_DOLOGIN"_s] = u"Q8C_LoginOk();"_s;
    load(u"html1.1/login.html"_s, answers);

    ASSERT_TRUE(waitForPage(u"start.html"_s));
    EXPECT_EQ(callsOf(u"Q8_LOGIN_DOLOGIN"_s),
              (QList<PageCallRecord> {{u"Q8_LOGIN_DOLOGIN"_s, u"wangfang"_s, u"s3cret\"'<"_s}}));
    EXPECT_TRUE(callsOf(u"Q8_LOGIN_SETAUTOLOGIN"_s).isEmpty()) << "the stored sign-in is kept";
    EXPECT_EQ(text(u"welcome"_s), u"欢迎您，王芳老师"_s);
}

// A failed sign-in leaves the page on login.html, with the failure message for Q8C_LoginFailed and
// an empty message for [ERROR]. A reload does not try again.
TEST_F(HtmlPagesTest, AFailedSignInKeepsThePageWithAMessageAndIsNotRepeatedByItself)
{
    struct Row
    {
        QString answer;
        QString message;
    };
    for (const Row &row :
         {Row {u"Q8C_LoginFailed();"_s, u"登录失败，请检查用户名和密码后重试。"_s}, Row {u"[ERROR]"_s, QString()}}) {
        SCOPED_TRACE(row.answer.toStdString());
        // Cleared before the load, since the count below is per row.
        m_page->calls.clear();
        load(u"html1.1/login.html"_s, {{u"Q8_LOGIN_GETLOGININFO|AUTOLOGIN"_s, u"1"_s},
                                       {u"Q8_LOGIN_GETLOGININFO|USER"_s, u"wangfang"_s},
                                       {u"Q8_LOGIN_GETLOGININFO|PASS"_s, u"wrong"_s},
                                       {u"Q8_LOGIN_DOLOGIN"_s, row.answer}});
        ASSERT_TRUE(waitForCall(u"Q8_LOGIN_DOLOGIN"_s));
        EXPECT_TRUE(waitUntil([&] { return text(u"message"_s) != u"正在登录，请稍候..."_s; }));
        EXPECT_EQ(text(u"message"_s), row.message);
        EXPECT_EQ(m_page->url().fileName(), u"login.html"_s);

        reload();
        EXPECT_EQ(callsOf(u"Q8_LOGIN_DOLOGIN"_s).size(), 1) << "automatic sign-in runs once";
        // Cleared so the next row starts without this row's stored session state.
        evaluate(u"sessionStorage.clear()"_s);
    }
}

// The user field is filled from the last user, and with AUTOLOGIN "0" the box stays unchecked and
// no sign-in runs. Submitting sends SETAUTOLOGIN "1", then SETISONLINE "0" for offline, then
// DOLOGIN with user and password, in that order.
TEST_F(HtmlPagesTest, TheSignInPageIsFilledFromTheLastSignInAndSendsTheChosenMode)
{
    load(u"html1.1/login.html"_s, {{u"Q8_GETAPPTITLE"_s, u"晨曦学堂 (LX 3.1.2.521)"_s},
                                   {u"Q8_LOGIN_GETLASTUSER"_s, u"wangfang"_s},
                                   {u"Q8_LOGIN_GETLOGININFO|AUTOLOGIN"_s, u"0"_s},
                                   {u"Q8_LOGIN_DOLOGIN"_s, u"Q8C_LoginFailed();"_s}});
    EXPECT_EQ(evaluate(u"document.getElementById('user').value"_s).toString(), u"wangfang"_s);
    EXPECT_FALSE(evaluate(u"document.getElementById('autoSignIn').checked"_s).toBool());
    EXPECT_TRUE(callsOf(u"Q8_LOGIN_DOLOGIN"_s).isEmpty()) << "no automatic sign-in";
    saveScreenshot(u"login-page.png"_s);

    evaluate(u"document.getElementById('password').value = 'pw'"_s);
    click(u"input[name=mode][value=offline]"_s);
    click(u"#autoSignIn"_s);
    click(u"#submit"_s);
    ASSERT_TRUE(waitForCall(u"Q8_LOGIN_DOLOGIN"_s));
    // Only the sign-in commands, since the page also makes other calls.
    QList<PageCallRecord> signInCalls;
    for (const PageCallRecord &call : m_page->calls)
        if (call.command.startsWith(u"Q8_LOGIN_SET"_s) || call.command == u"Q8_LOGIN_DOLOGIN"_s)
            signInCalls.append(call);
    EXPECT_EQ(signInCalls, (QList<PageCallRecord> {{u"Q8_LOGIN_SETAUTOLOGIN"_s, u"1"_s, u"0"_s},
                                                   {u"Q8_LOGIN_SETISONLINE"_s, u"0"_s, u""_s},
                                                   {u"Q8_LOGIN_DOLOGIN"_s, u"wangfang"_s, u"pw"_s}}));
}

// Start mode "2" shows class mode checked, and clicking it sends Q8_SET_CLASSMODE "0".
TEST_F(HtmlPagesTest, TheOptionsPageShowsAndSetsTheClassMode)
{
    load(u"options/options.html"_s,
         {{u"Q8_GETSTARTMODE"_s, u"2"_s}, {u"Q8_GETVERSION"_s, u"Q8C_2.7"_s}, {u"Q8_GET_USERTEACHPROS"_s, u"数学"_s}});
    EXPECT_TRUE(evaluate(u"document.getElementById('classMode').checked"_s).toBool());
    EXPECT_EQ(text(u"version"_s), u"Q8C_2.7"_s);
    click(u"#classMode"_s);
    ASSERT_TRUE(waitForCall(u"Q8_SET_CLASSMODE"_s));
    EXPECT_EQ(callsOf(u"Q8_SET_CLASSMODE"_s), (QList<PageCallRecord> {{u"Q8_SET_CLASSMODE"_s, u"0"_s, u""_s}}));
}
