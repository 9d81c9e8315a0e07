// The hosted pages' command table through its dispatcher, with the real sign-in and the
// teacher's real data file; the main window, the session and the program are recorders.
#include "app/page_command_sheet_rows.h"
#include "app/page_command_links.h"
#include "app/page_commands.h"
#include "page_command_recorders.h"
#include "app/page_windows.h"
#include "app/session_opener.h"
#include "core/cipher/cipher_keys.h"
#include "core/cipher/scrambler.h"
#include "core/cipher_settings.h"
#include "core/text_ini_file.h"
#include "model/course_plan.h"
#include "model/exam_activity.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "sign_in_fixture.h"
#include "userdata/demo_user_data.h"

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Records each request and answers every opening with refusal. refusal is empty by default, so
// openings succeed unless a test sets it.
class RecordingSessions final : public SessionOpener
{
public:
    QString openSheet(const SheetOpening &opening) override
    {
        sheets.push_back(opening);
        return refusal;
    }
    QString openCourseware(int id) override
    {
        coursewareIds.append(id);
        return refusal;
    }
    QString openRollCall(int classId) override
    {
        rollCalls.append(classId);
        return refusal;
    }
    // Keeps only the latest instant course, as a three-item list.
    void rememberInstantCourse(const QString &course, const QString &first, const QString &second) override
    {
        instantCourse = {course, first, second};
    }

    std::vector<SheetOpening> sheets;
    QList<int> coursewareIds;
    QList<int> rollCalls;
    QStringList instantCourse;
    QString refusal;
};

// Contains quotes, a backslash, HTML tags, a newline and an apostrophe, so the offline lists must
// escape all of them for scripts and for HTML.
const QString kHostileTitle = u"期中\"测验\\</script><img src=x onerror=alert(1)>\n第二行'"_s;
const QString kHostileClass = u"<b>七(2)班</b>"_s;
// The hostile title as a script string, written out by hand.
const QString kHostileTitleScript =
    u"\"期中\\\"测验\\\\\\u003c/script>\\u003cimg src=x onerror=alert(1)>\\n第二行'\""_s;

// Runs on the real sign-in. The command table is wired to the fixture's sign-in, session, state,
// settings and dialogs and to the three recorders below; its last two members are left default.
class PageCommandsTest : public SignInFixture
{
protected:
    // Sends one command as a page of the given origin, by default one of the program's own pages,
    // and returns the table's answer.
    QString run(const QString &command, const QString &param1 = {}, const QString &param2 = {},
                PageOrigin origin = PageOrigin::ProgramPage)
    {
        return m_table.execute({command, param1, param2, origin});
    }

    // Adds a math sheet with a fixed school and creation date, both of which appear in the offline
    // list output.
    static TQ8ExamSheet &addSheet(TQ8User &user, int id, const QString &title, const QString &type)
    {
        TQ8ExamSheet &sheet = *user.Sheets().Add();
        sheet.Id = id;
        sheet.Title = title;
        sheet.TypeName = type;
        sheet.CourseName = u"数学"_s;
        sheet.SchoolName = u"晨曦实验中学"_s;
        sheet.CreateDate = OleDate::fromDate(QDate(2026, 9, 1));
        return sheet;
    }

    // Sets the class both as ClassID and on the activity's own class record; the lists show the
    // class name taken from that record.
    static TQ8ExamActivity &addActivity(TQ8ExamSheet &sheet, int id, int classId, const QString &className)
    {
        TQ8ExamActivity &activity = *sheet.Activities.Add();
        activity.Id = id;
        activity.SheetID = sheet.Id;
        activity.ClassID = classId;
        activity.ExamClass().Id = classId;
        activity.ExamClass().ClassName = className;
        return activity;
    }

    // The record as the data file on the stick holds it now.
    std::unique_ptr<TQ8User> savedRecord()
    {
        auto user = std::make_unique<TQ8User>();
        user->UserName = DemoUserData::kLogin;
        // The file is opened again with the demo password, so the result shows what the commands
        // wrote to the stick and not the fixture's user held in memory.
        user->SetFileAccess(m_folders, DemoUserData::kPassword, true);
        user->LoadFromFile(stick());
        return user;
    }

    RecordingWindows m_windows;
    RecordingSessions m_sessions;
    RecordingProgram m_program;
    PageCommandTable m_table {{m_signIn,
                               m_session,
                               m_state,
                               m_context,
                               m_teacher,
                               m_settings,
                               m_dialogs,
                               m_errors,
                               m_keys,
                               m_windows,
                               m_sessions,
                               m_program,
                               {},
                               {}}};
};

// Commands match by exact name only: a lowercase name, a trailing space, an unknown name and
// Q8_PODGAMEA all answer empty. Q8_GETSTARTMODE gives 1 outside class mode and 2 inside it.
TEST_F(PageCommandsTest, ProgramAnswersByExactNameOnly)
{
    m_context.webServer = u"http://portal.school"_s;
    const struct
    {
        bool classMode;
        QString command;
        QString answer;
    } cases[] = {
        {false, u"Q8_GETVERSION"_s, u"Q8C_2.7"_s},
        {false, u"Q8_GETAPPTITLE"_s, u"晨曦学堂 (LX 3.1.2.521)"_s},
        {false, u"Q8_GETSTARTMODE"_s, u"1"_s},
        {true, u"Q8_GETSTARTMODE"_s, u"2"_s},
        {false, u"Q8_GETLOGINPAGE"_s, u"html1.1\\login.html"_s},
        {false, u"Q8_USERISLOGGEDIN"_s, u"false"_s},
        {false, u"Q8_GETLASTWEBSERVER"_s, u"http://portal.school"_s},
        {false, u"Q8_PODGAMEA"_s, QString()},
        {false, u"q8_getversion"_s, QString()},
        {false, u"Q8_GETVERSION "_s, QString()},
        {false, u"Q8_NO_SUCH_COMMAND"_s, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        m_state.ClassMode = c.classMode;
        EXPECT_EQ(run(c.command), c.answer);
    }
    // Strangers get empty answers, while the web server's pages are answered like the program's
    // own.
    EXPECT_EQ(run(u"Q8_GETVERSION"_s, {}, {}, PageOrigin::Stranger), QString()) << "strangers get nothing";
    EXPECT_EQ(run(u"Q8_GETVERSION"_s, {}, {}, PageOrigin::WebServer), u"Q8C_2.7"_s);
    // No case showed a dialog, so unknown names are dropped silently.
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

// Q8_SHOWWAITING with 1 shows the text, with 0 changes it and with 2 hides it, which the
// recorder's three entries confirm.
TEST_F(PageCommandsTest, ProgramStateSetByThePages)
{
    EXPECT_EQ(run(u"Q8_SHOWWAITING"_s, u"正在加载"_s, u"1"_s), QString());
    EXPECT_EQ(run(u"Q8_SHOWWAITING"_s, u"快好了"_s, u"0"_s), QString());
    EXPECT_EQ(run(u"Q8_SHOWWAITING"_s, {}, u"2"_s), QString());
    EXPECT_EQ(m_windows.waiting, (QStringList {u"show:正在加载"_s, u"text:快好了"_s, u"hide"_s}));

    // Only "1" turns class mode on, and "yes" turns it off. Each call refreshes the caption once,
    // so two calls give 2.
    EXPECT_EQ(run(u"Q8_SET_CLASSMODE"_s, u"1"_s), QString());
    EXPECT_TRUE(m_state.ClassMode);
    EXPECT_EQ(run(u"Q8_SET_CLASSMODE"_s, u"yes"_s), QString());
    EXPECT_FALSE(m_state.ClassMode);
    EXPECT_EQ(m_windows.captionRefreshes, 2);

    EXPECT_EQ(run(u"Q8_SETLASTWEBSERVER"_s, u"http://portal.school"_s, u"db.school:1521"_s), QString());
    EXPECT_EQ(m_context.webServer, u"http://portal.school"_s);
    EXPECT_EQ(m_session.logonDatabase(), u"db.school:1521"_s);
    EXPECT_EQ(run(u"Q8_SETQ8CDBSERVER"_s, u"db2.school:1521"_s), QString());
    EXPECT_EQ(m_session.logonDatabase(), u"db2.school:1521"_s);

    // With a web server given at launch, the last web server reported is the launch one. Attempts
    // to change the web server or the database answer AUTOLOGIN and leave the database as it was.
    m_context.parameterWebServer = u"http://launcher.school"_s;
    EXPECT_EQ(run(u"Q8_GETLASTWEBSERVER"_s), u"http://launcher.school"_s);
    EXPECT_EQ(run(u"Q8_SETLASTWEBSERVER"_s, u"http://other.school"_s, u"db3.school:1521"_s), u"AUTOLOGIN"_s);
    EXPECT_EQ(run(u"Q8_SETQ8CDBSERVER"_s, u"db3.school:1521"_s), u"AUTOLOGIN"_s);
    EXPECT_EQ(m_session.logonDatabase(), u"db2.school:1521"_s) << "the launcher's sign-in keeps its database";

    // POD selection with YES answers OK and sets the recorder's flag. The upload answer is the
    // recorder's own text.
    EXPECT_EQ(run(u"Q8_OPT_Q8CPODSELECT"_s, u"YES"_s), u"OK"_s);
    EXPECT_TRUE(m_program.podKey);
    EXPECT_EQ(run(u"Q8_USB_UPLOAD"_s), u"上传了 3 条记录"_s);
}

// In each case one parameter is not an integer: a Chinese numeral, empty text, "7x", "one" or
// "2s". The command answers [ERROR] with exactly one dialog about the invalid integer. The checks
// after the loop confirm that no restart, waiting window or sheet was started.
TEST_F(PageCommandsTest, BadNumbersShowTheErrorAndChangeNothing)
{
    const struct
    {
        QString command;
        QString param1;
        QString param2;
    } cases[] = {
        {u"Q8_STARTQ8C"_s, u"二"_s, {}},
        {u"Q8_SHOWWAITING"_s, u"请稍候"_s, u""_s},
        {u"Q8_OPEN_CLASS_ACT"_s, u"3"_s, u"7x"_s},
        {u"Q8_OPENSHEET"_s, u"5"_s, u"one"_s},
        {u"Q8_PING_SERVER"_s, u"http://127.0.0.1:1"_s, u"2s"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        m_dialogs.shown.clear();
        EXPECT_EQ(run(c.command, c.param1, c.param2), u"[ERROR]"_s);
        ASSERT_EQ(m_dialogs.shown.size(), 1);
        EXPECT_TRUE(m_dialogs.shown.first().contains(u"不是有效的整数"_s)) << m_dialogs.shown.first().toStdString();
    }
    EXPECT_TRUE(m_program.restarts.isEmpty());
    EXPECT_TRUE(m_windows.waiting.isEmpty());
    EXPECT_TRUE(m_sessions.sheets.empty());

    // A valid number goes through, which shows the earlier refusals came from parsing.
    EXPECT_EQ(run(u"Q8_STARTQ8C"_s, u"2"_s), QString());
    EXPECT_EQ(m_program.restarts, QList<int> {2});
}

// The remembered password and the password just typed on the page go only to the program's pages.
// Web server pages get empty answers for both, yet still receive the user name and the auto-login
// flag 1.
TEST_F(PageCommandsTest, StoredPasswordGoesToTheProgramsOwnPagesOnly)
{
    m_settings.SetAutoLogin(true, false);
    m_settings.RememberSignIn(u"teacher"_s, u"秘密"_s);
    // Outside class mode the page's sign-in answers LoginOk but leaves SignedIn false.
    EXPECT_EQ(run(u"Q8_LOGIN_DOLOGIN"_s, u"teacher"_s, u"页面密码"_s), u"Q8C_LoginOk();"_s);
    EXPECT_FALSE(m_state.SignedIn) << "outside class mode the portal signs in";

    const struct
    {
        QString command;
        QString param1;
        PageOrigin origin;
        QString answer;
    } cases[] = {
        {u"Q8_LOGIN_GETLOGINUSERPW"_s, {}, PageOrigin::ProgramPage, u"页面密码"_s},
        {u"Q8_LOGIN_GETLOGINUSERPW"_s, {}, PageOrigin::WebServer, QString()},
        {u"Q8_LOGIN_GETLOGININFO"_s, u"PASS"_s, PageOrigin::ProgramPage, u"秘密"_s},
        {u"Q8_LOGIN_GETLOGININFO"_s, u"PASS"_s, PageOrigin::WebServer, QString()},
        {u"Q8_LOGIN_GETLOGININFO"_s, u"USER"_s, PageOrigin::WebServer, u"teacher"_s},
        {u"Q8_LOGIN_GETLOGININFO"_s, u"AUTOLOGIN"_s, PageOrigin::WebServer, u"1"_s},
        {u"Q8_LOGIN_GETLOGINUSER"_s, {}, PageOrigin::WebServer, u"teacher"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.command + u' ' + c.param1 + u' ' + QString::number(int(c.origin))).toStdString());
        EXPECT_EQ(run(c.command, c.param1, {}, c.origin), c.answer);
    }
}

// The demo data file is written to the stick first, so the class-mode sign-in can read it. A wrong
// password answers LoginFailed and skips the after-sign-in step. The right password runs that step
// once and, with automatic sign-in on, stores the password.
TEST_F(PageCommandsTest, ClassModeSignInFromThePageAndOut)
{
    TQ8User user;
    DemoUserData::Fill(user);
    user.SetFileAccess(m_folders, DemoUserData::kPassword, true);
    user.SaveToFile(stick());
    m_state.ClassMode = true;
    EXPECT_EQ(run(u"Q8_LOGIN_SETISONLINE"_s, u"0"_s), QString());

    EXPECT_EQ(run(u"Q8_LOGIN_SETAUTOLOGIN"_s, u"1"_s, u"0"_s), QString());
    EXPECT_EQ(run(u"Q8_LOGIN_DOLOGIN"_s, DemoUserData::kLogin, u"错的"_s), u"Q8C_LoginFailed();"_s);
    EXPECT_EQ(m_program.afterSignIns, 0);
    EXPECT_EQ(run(u"Q8_LOGIN_DOLOGIN"_s, DemoUserData::kLogin, DemoUserData::kPassword), u"Q8C_LoginOk();"_s);
    EXPECT_EQ(m_program.afterSignIns, 1);
    EXPECT_EQ(m_settings.GetLoginInfo(u"PASS"_s), DemoUserData::kPassword) << "automatic sign-in remembers it";
    EXPECT_EQ(run(u"Q8_USERISLOGGEDIN"_s), u"true"_s);
    EXPECT_EQ(run(u"Q8_GET_USERINFO"_s), u"欢迎您，李明华老师"_s);
    EXPECT_EQ(run(u"Q8_GET_USERID"_s), u"1001"_s);
    EXPECT_EQ(run(u"Q8_GET_USERDEPNAME"_s), u"晨曦实验中学"_s);

    // When the program refuses the sign-out, Q8_LOGOUT answers [ABORT] and no sign-out is counted.
    m_program.signOutAllowed = false;
    EXPECT_EQ(run(u"Q8_LOGOUT"_s), u"[ABORT]"_s);
    EXPECT_EQ(m_program.signOuts, 0);
    m_program.signOutAllowed = true;
    EXPECT_EQ(run(u"Q8_LOGOUT"_s), QString());
    EXPECT_EQ(m_program.signOuts, 1);
    // The recorder only counts sign-outs, so the real sign-in is ended here. A command that needs
    // a signed-in teacher then answers empty and shows the not-signed-in text.
    m_signIn.SignOut();

    m_dialogs.shown.clear();
    EXPECT_EQ(run(u"Q8_GET_CLASSLIST"_s), QString());
    EXPECT_EQ(m_dialogs.shown, QStringList {SignInController::kNotSignedIn});
}

// With the offline choice, the page sign-in alone leaves SignedIn false, and Q8_WEB_LOGGEDIN with
// a portal session id sets it. Repeating the same id does not run the after-sign-in step again; a
// new id runs it once more. Q8_SIDPARAM returns the latest id.
TEST_F(PageCommandsTest, PortalSignInReportedByThePage)
{
    TQ8User user;
    DemoUserData::Fill(user);
    user.SetFileAccess(m_folders, DemoUserData::kPassword, true);
    user.SaveToFile(stick());
    m_signIn.setOnlineChoice(OnlineChoice::Offline);

    EXPECT_EQ(run(u"Q8_LOGIN_DOLOGIN"_s, DemoUserData::kLogin, DemoUserData::kPassword), u"Q8C_LoginOk();"_s);
    EXPECT_FALSE(m_state.SignedIn);
    EXPECT_EQ(run(u"Q8_WEB_LOGGEDIN"_s, u"sid-1"_s), QString());
    EXPECT_TRUE(m_state.SignedIn) << m_dialogs.shown.join(u'|').toStdString();
    EXPECT_EQ(m_context.sessionId, u"sid-1"_s);
    EXPECT_EQ(m_program.afterSignIns, 1);
    EXPECT_EQ(run(u"Q8_WEB_LOGGEDIN"_s, u"sid-1"_s), QString());
    EXPECT_EQ(m_program.afterSignIns, 1) << "the same portal session";
    EXPECT_EQ(run(u"Q8_WEB_LOGGEDIN"_s, u"sid-2"_s), QString());
    EXPECT_EQ(m_program.afterSignIns, 2);
    EXPECT_EQ(run(u"Q8_SIDPARAM"_s), u"sid-2"_s);
}

// The hidden kind is the scramble of the kind key text, keyed by that same text read as a number.
TEST_F(PageCommandsTest, OpenWebOpensOnlyWebAddresses)
{
    const QString hidden = PageLinks::hiddenKind();
    EXPECT_EQ(hidden, QString::fromLatin1(Scramble(cipherKeys().openWebKindKeyText,
                                                   quint16(cipherKeys().openWebKindKeyText.toUInt()))));
    // 88TAP opens the fixed site. The hidden kind opens the unscrambled address only for http or
    // https, with the scheme in any case. File, javascript, a bare path or an unscrambled address
    // answer [ERROR] with one dialog and open nothing. A lowercase or unknown kind opens nothing
    // and shows nothing.
    const struct
    {
        QString kind;
        QString data;
        QString answer;
        QString opened;
    } cases[] = {
        {u"88TAP"_s, {}, QString(), u"https://www.example.com/"_s},
        {hidden, PageLinks::scrambledAddress(u"https://portal.school/帮助"_s), QString(),
         u"https://portal.school/帮助"_s},
        {hidden, PageLinks::scrambledAddress(u"HTTP://portal.school/"_s), QString(), u"HTTP://portal.school/"_s},
        {hidden, PageLinks::scrambledAddress(u"file:///etc/passwd"_s), u"[ERROR]"_s, {}},
        {hidden, PageLinks::scrambledAddress(u"javascript:alert(1)"_s), u"[ERROR]"_s, {}},
        {hidden, PageLinks::scrambledAddress(u"/usr/bin/xterm"_s), u"[ERROR]"_s, {}},
        {hidden, u"https://portal.school/"_s, u"[ERROR]"_s, {}},
        {u"88tap"_s, {}, QString(), {}},
        {u"OTHER"_s, u"https://portal.school/"_s, QString(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.kind + u' ' + c.data).toStdString());
        m_windows.opened.clear();
        m_dialogs.shown.clear();
        EXPECT_EQ(run(u"Q8_OPENWEB"_s, c.kind, c.data), c.answer);
        EXPECT_EQ(m_windows.opened, c.opened.isEmpty() ? QStringList() : QStringList {c.opened});
        EXPECT_EQ(m_dialogs.shown.size(), c.answer.isEmpty() ? 0 : 1);
    }
    // addressFor throws LecternError when the site from the settings is not http or https.
    EXPECT_THROW(PageLinks::addressFor(u"88TAP"_s, {}, {u"ftp://maker.example/"_s}), LecternError)
        << "a site set in the settings is held to the same rule";
}

// Keys read from the ini file change both helpers: each result is the scramble of its text with
// the key number taken from the file. The default keys are restored before any check, so later
// tests run with the defaults.
TEST(PageLinks, KeysAndSiteComeFromTheSettings)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"settings.ini"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Cipher]\nOpenWebKindKey=12345\nOpenWebAddressKey=222\n"
               "[Q8Settings]\nDeviceMakerSite=https://maker.example/\n");
    file.close();
    TextIniFile ini(path);
    LoadCipherKeySettings(ini);
    const PageLinkSettings links = PageLinks::load(ini);
    const QString kind = PageLinks::hiddenKind();
    const QString address = PageLinks::scrambledAddress(u"https://portal.school/"_s);
    setCipherKeys(CipherKeys {});

    EXPECT_EQ(links.deviceMakerSite, u"https://maker.example/"_s);
    EXPECT_EQ(kind, QString::fromLatin1(Scramble(QByteArrayLiteral("12345"), 12345)));
    EXPECT_EQ(address, QString::fromLatin1(Scramble(QByteArrayLiteral("https://portal.school/"), 222)));
    EXPECT_NE(kind, PageLinks::hiddenKind()) << "the defaults are back";
}

TEST_F(PageCommandsTest, OfflineListsEscapeHostileTexts)
{
    signInOffline([](TQ8User &user) {
        user.CoursePlans().Items(0)->ClassName = kHostileClass;
        TQ8ExamSheet &hostile = addSheet(user, 7, kHostileTitle, OfflineSheetRows::kClassExercise);
        addActivity(hostile, 70, DemoUserData::kClassId, kHostileClass);
        addActivity(hostile, 71, 2, u"七(3)班"_s).Memo += TQ8ExamActivity::kRunOverTag;
        addSheet(user, 0, u"空白"_s, {});
    });

    EXPECT_EQ(run(u"Q8_GET_CLASSLIST"_s, {}, u"json"_s), u"[{id:1,name:\"\\u003cb>七(2)班\\u003c/b>\"}]"_s);
    EXPECT_EQ(run(u"Q8_GET_CLASSLIST"_s), u"1,"_s + kHostileClass);
    EXPECT_EQ(run(u"Q8_GET_COURSELISTBYCLASS"_s, u"1"_s, u"json"_s), u"[{name:\"数学\"}]"_s);
    EXPECT_EQ(run(u"Q8_GET_COURSELISTBYCLASS"_s, u"2"_s, u"json"_s), u"[]"_s);

    // One line per sheet, with the demo sheet first, so the added sheets are at positions 2 and 3.
    // The title is escaped as a script string. The blank sheet's missing type, school and date
    // become empty strings.
    const QStringList script = run(u"Q8_USB_GETSHEETLISTINFO"_s, u"JAVASCRIPT"_s).split(u'\n');
    ASSERT_EQ(script.size(), 3);
    EXPECT_EQ(script[1],
              u"addUsbSheet(2,7,"_s + kHostileTitleScript + u",\"课堂练习\",\"晨曦实验中学\",\"2026-09-01\");"_s);
    EXPECT_EQ(script[2], u"addUsbSheet(3,0,\"\",\"\",\"\",\"\");"_s);

    // The HTML escapes the title and class names as entities. It offers only classes whose
    // activity has not run to its end, so the class tagged with kRunOverTag is left out. The blank
    // sheet gets an empty, hidden options block.
    const QString html = run(u"Q8_USB_GETSHEETLISTINFO"_s, u"HTML"_s);
    EXPECT_FALSE(html.contains(u"<b>七(2)班"_s));
    EXPECT_FALSE(html.contains(u"<img"_s));
    EXPECT_FALSE(html.contains(u"</script>"_s));
    EXPECT_TRUE(html.contains(u"位置2 [互动测验] &nbsp;期中&quot;测验\\&lt;/script&gt;&lt;img"_s))
        << html.toStdString();
    EXPECT_TRUE(
        html.contains(u"value=\"&lt;b&gt;七(2)班&lt;/b&gt;\" onclick=\"openSheet(&quot;课堂练习&quot;,7,1)\""_s));
    EXPECT_FALSE(html.contains(u"七(3)班"_s)) << "a class that ran the sheet to its end is not offered";
    EXPECT_TRUE(
        html.contains(u"<div id=\"sj_gn_3\">位置3 空白</div><div id=\"sj_gn_3_on\" style=\"display:none\"></div>"_s));
    EXPECT_TRUE(html.contains(u"name=\"checkbox_7\" id=\"checkbox_7\""_s));
}

// Lists class 1's sheets for 数学 and leaves the physics sheet out. testcount matches the number of
// that class's activities with answers: class 1 has 80 with none and 81 with one, giving 1.
// lasttestid is the class's last activity, 81 for class 1 and 82 for class 2.
TEST_F(PageCommandsTest, SheetsOfAClassAndCourseFromTheDataFile)
{
    signInOffline([](TQ8User &user) {
        TQ8ExamSheet &quiz = addSheet(user, 8, u"小测"_s, OfflineSheetRows::kClassQuiz);
        addActivity(quiz, 80, 1, u"七年级(1)班"_s);
        addActivity(quiz, 81, 1, u"七年级(1)班"_s).Answers().Add()->Answer = u"A"_s;
        addActivity(quiz, 82, 2, u"七年级(2)班"_s);
        TQ8ExamSheet &physics = addSheet(user, 9, u"物理"_s, {});
        physics.CourseName = u"物理"_s;
        addActivity(physics, 90, 1, u"七年级(1)班"_s);
    });
    EXPECT_EQ(run(u"Q8_GET_USBSHEETLIST"_s, u"1"_s, u"数学"_s),
              u"[{id:8,title:\"小测\",typeName:\"课堂小测\",testcount:1,lasttestid:81}]"_s);
    EXPECT_EQ(run(u"Q8_GET_USBSHEETLIST"_s, u"2"_s, u"数学"_s),
              u"[{id:8,title:\"小测\",typeName:\"课堂小测\",testcount:0,lasttestid:82}]"_s);
    EXPECT_EQ(run(u"Q8_GET_USBSHEETLIST"_s, u"3"_s, u"数学"_s), u"[]"_s);
}

// A refused confirmation answers [ABORT] and the file keeps its title. A sheet whose answers are
// modified and not yet sent is refused. If the data-file token is not free after the 2000 ms wait,
// the delete fails.
TEST_F(PageCommandsTest, DeletingAnOfflineSheetRewritesTheDataFile)
{
    signInOffline([](TQ8User &user) {
        addActivity(*user.Sheets().Items(0), 10, 1, u"七年级(1)班"_s);
        TQ8ExamSheet &pending = addSheet(user, 5, u"未上传"_s, {});
        TQ8ExamActivity &activity = addActivity(pending, 50, 1, u"七年级(1)班"_s);
        activity.Answers().Add()->Answer = u"B"_s;
        activity.UDataModified = true;
    });
    const QString demoTitle = u"演示试卷：有理数"_s;

    m_dialogs.confirmAnswer = false;
    EXPECT_EQ(run(u"Q8_USB_DELETESHEET"_s, {}, u"1"_s), u"[ABORT]"_s);
    EXPECT_EQ(m_dialogs.asked, QStringList {PageSheetCommands::deleteQuestion(demoTitle)});
    EXPECT_EQ(
        m_dialogs.asked.first(),
        u"确定要删除试卷 演示试卷：有理数 和其答题信息吗？此操作只从离线库中删除记录，不会影响服务器上的数据。"_s);
    EXPECT_EQ(savedRecord()->Sheets().Items(0)->Title, demoTitle);

    m_dialogs.confirmAnswer = true;
    EXPECT_EQ(run(u"Q8_USB_DELETESHEET"_s, {}, u"5"_s), u"[ERROR]"_s);
    EXPECT_EQ(m_dialogs.shown, QStringList {u"未上传 的离线数据尚未同步上传，请上传后再删除"_s});

    m_dialogs.shown.clear();
    m_program.tokenFree = false;
    EXPECT_EQ(run(u"Q8_USB_DELETESHEET"_s, {}, u"1"_s), u"[ERROR]"_s);
    EXPECT_EQ(m_dialogs.shown, QStringList {u"暂时无法写入数据文件，请稍后重试"_s});
    EXPECT_EQ(m_program.tokenWaits, QList<int> {2000});

    m_program.tokenFree = true;
    // Ids 0 and 99 answer empty. Deleting id 1 answers Q8C_NEED_REFESH and releases the token.
    EXPECT_EQ(run(u"Q8_USB_DELETESHEET"_s, {}, u"0"_s), QString());
    EXPECT_EQ(run(u"Q8_USB_DELETESHEET"_s, {}, u"99"_s), QString());
    EXPECT_EQ(run(u"Q8_USB_DELETESHEET"_s, {}, u"1"_s), u"Q8C_NEED_REFESH"_s);
    EXPECT_FALSE(m_program.tokenHeld);

    // The deleted sheet's place stays behind as a blank entry titled 空白, with id 0 and no
    // questions or activities, so the pending sheet keeps the second place.
    const std::unique_ptr<TQ8User> saved = savedRecord();
    ASSERT_EQ(saved->Sheets().Count(), 2);
    const TQ8ExamSheet &blank = *saved->Sheets().Items(0);
    EXPECT_EQ(blank.Title, u"空白"_s);
    EXPECT_EQ(blank.Id, 0);
    EXPECT_EQ(blank.Questions.Count(), 0);
    EXPECT_EQ(blank.Activities.Count(), 0);
    EXPECT_EQ(saved->Sheets().Items(1)->Title, u"未上传"_s);
}

// Q8_OPEN_CLASS_ACT and Q8_OPEN_PODSHEET_NUM only remember class 3, activity 7 and device sheet 2,
// and Q8_OPENSHEET hands them over with sheet 5 in mode 1. The offline opening that follows gets
// zeros, which shows the remembered numbers are used once.
TEST_F(PageCommandsTest, OpeningSheetsHandsOverTheRememberedNumbersOnce)
{
    EXPECT_EQ(run(u"Q8_OPEN_CLASS_ACT"_s, u"3"_s, u"7"_s), QString());
    EXPECT_EQ(run(u"Q8_OPEN_PODSHEET_NUM"_s, u"2"_s), QString());
    EXPECT_EQ(run(u"Q8_OPENSHEET"_s, u"5"_s, u"1"_s), QString());
    EXPECT_EQ(run(u"Q8_USB_OPENSHEET"_s, u"6"_s, u"0"_s), QString());
    ASSERT_EQ(m_sessions.sheets.size(), 2u);
    const SessionOpener::SheetOpening &first = m_sessions.sheets[0];
    EXPECT_EQ(std::tuple(first.sheetId, first.mode, first.classId, first.activityId, first.deviceSheetNumber,
                         first.offlineSheet),
              std::tuple(5, 1, 3, 7, 2, false));
    const SessionOpener::SheetOpening &second = m_sessions.sheets[1];
    EXPECT_EQ(std::tuple(second.sheetId, second.mode, second.classId, second.activityId, second.deviceSheetNumber,
                         second.offlineSheet),
              std::tuple(6, 0, 0, 0, 0, true));

    // The part of the first parameter after its comma is kept, and the second parameter is split
    // at its comma: 七年级,数学 and 12,34 give 数学, 12, 34.
    EXPECT_EQ(run(u"Q8_ACTONCE_COURSENAME"_s, u"七年级,数学"_s, u"12,34"_s), QString());
    EXPECT_EQ(m_sessions.instantCourse, (QStringList {u"数学"_s, u"12"_s, u"34"_s}));

    // The class id "x" reaches the opener as 0. The opener's refusal is shown and answered with
    // [ERROR].
    m_sessions.refusal = u"没有当前班级信息，无法点名"_s;
    EXPECT_EQ(run(u"Q8_OPENCHECKIN"_s, u"x"_s), u"[ERROR]"_s);
    EXPECT_EQ(m_sessions.rollCalls, QList<int> {0});
    EXPECT_EQ(m_dialogs.shown, QStringList {m_sessions.refusal});
}

// Each command listed answers [ERROR] and shows the not-provided text. In offline-preferred mode,
// Q8_OPENDESIGN with 1 shows its own offline text instead.
TEST_F(PageCommandsTest, WindowsNotYetAvailableSaySo)
{
    for (const QString &command :
         {u"Q8_OPENDESIGN"_s, u"Q8_OPENCONFIG"_s, u"Q8_IMPSHEETDOC"_s, u"Q8_NEWQUES"_s, u"Q8_BATEDITQLIB"_s,
          u"Q8_QUESKPOINT"_s, u"Q8_OPEN_WEB_HTMLEDIT"_s, u"Q8_EDITPPT"_s, u"Q8_GETIEPROXY"_s}) {
        SCOPED_TRACE(command.toStdString());
        m_dialogs.shown.clear();
        EXPECT_EQ(run(command), u"[ERROR]"_s);
        EXPECT_EQ(m_dialogs.shown, QStringList {PageCommands::kNotProvided});
    }
    m_state.OfflinePreferred = true;
    m_dialogs.shown.clear();
    EXPECT_EQ(run(u"Q8_OPENDESIGN"_s, u"1"_s), u"[ERROR]"_s);
    EXPECT_EQ(m_dialogs.shown, QStringList {u"对不起！U盘或硬盘模式下不支持行题目设计功能。"_s});
}

// An empty print list answers OK and prints nothing. A server-relative address is joined to the
// web server, while a full address stays as it is. The print count is the parameter, 2, and
// Q8_PRINT_URL_READY counts one printed page.
TEST_F(PageCommandsTest, PrintListAndDialogResult)
{
    m_context.webServer = u"http://portal.school/q8class"_s;
    EXPECT_EQ(run(u"Q8_PRINT_URLS"_s, u"1"_s), u"OK"_s);
    EXPECT_TRUE(m_windows.printed.isEmpty()) << "an empty list prints nothing";
    EXPECT_EQ(run(u"Q8_PRINT_ADDURL"_s, u"第一页"_s, u"/report.jsp?id=1"_s), u"OK"_s);
    EXPECT_EQ(run(u"Q8_PRINT_ADDURL"_s, u"第二页"_s, u"https://cdn.school/p2"_s), u"OK"_s);
    EXPECT_EQ(run(u"Q8_PRINT_URLS"_s, u"2"_s), u"OK"_s);
    EXPECT_EQ(m_windows.printed, (QStringList {u"第一页=http://portal.school/q8class/report.jsp?id=1"_s,
                                               u"第二页=https://cdn.school/p2"_s}));
    EXPECT_EQ(m_windows.printCount, 2);
    EXPECT_EQ(run(u"Q8_PRINT_URL_READY"_s), u"OK"_s);
    EXPECT_EQ(m_table.sheetCommands().printedPages(), 1);

    // A result set by one page is returned by the next get.
    EXPECT_EQ(run(u"Q8_WBURL_SETRESULT"_s, u"选中的值"_s), u"OK"_s);
    EXPECT_EQ(run(u"Q8_WBURL_GETRESULT"_s), u"选中的值"_s);
}

} // namespace
