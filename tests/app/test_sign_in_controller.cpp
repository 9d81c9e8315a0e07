// Signing in offline from the teacher's data file, the page's failure rule, the signed-in
// check, and what the error handler shows and retries.
#include "app/sign_in_mode.h"
#include "core/program_info.h"
#include "model/answer_upload_report.h"
#include "model/exam_activity.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "page_command_recorders.h"
#include "sign_in_fixture.h"
#include "userdata/data_file.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPassword = u"密码123"_s;

class SignInTest : public SignInFixture
{
protected:
    // Counts programMustEnd emissions; it is connected in SetUp, so every test starts from zero.
    int programEnds = 0;

    void SetUp() override
    {
        QObject::connect(&m_signIn, &SignInController::programMustEnd, [this] { ++programEnds; });
    }
};

} // namespace

TEST(SignInModeTest, ChoiceShiftAndDataFileDecideTheMode)
{
    struct Case
    {
        OnlineChoice choice;
        bool shift;
        bool dataFile;
        SignInMode mode;
    };
    // With Automatic and a data file present, Shift picks online and no Shift picks offline;
    // without a data file, Automatic is online.
    const Case cases[] = {
        {OnlineChoice::Online, false, true, SignInMode::Online},
        {OnlineChoice::Offline, true, false, SignInMode::Offline},
        {OnlineChoice::Automatic, true, true, SignInMode::Online},
        {OnlineChoice::Automatic, false, true, SignInMode::Offline},
        {OnlineChoice::Automatic, false, false, SignInMode::Online},
    };
    for (const Case &c : cases) {
        // The case is traced as digits: the hundreds hold the choice, the tens the Shift flag and
        // the units the data-file flag.
        SCOPED_TRACE(int(c.choice) * 100 + c.shift * 10 + c.dataFile);
        EXPECT_EQ(chooseSignInMode(c.choice, c.shift, c.dataFile), c.mode);
    }
    // A class-mode sign-in is online when the first flag is set, offline when only the second is,
    // and refused with neither.
    EXPECT_EQ(classModeSignIn(true, false), ClassModeOutcome::Online);
    EXPECT_EQ(classModeSignIn(false, true), ClassModeOutcome::Offline);
    EXPECT_EQ(classModeSignIn(false, false), ClassModeOutcome::Refused);
}

TEST_F(SignInTest, OfflineFromTheStickBeforeTheDiskAndOutAgain)
{
    // Both copies share the login and password but differ in real name, which shows which file was
    // read.
    saveDataFile(stick(), u"teacher"_s, kPassword, u"王老师"_s);
    saveDataFile(disk(), u"teacher"_s, kPassword, u"旧的记录"_s);
    // A pending upload message is shown once after sign-in, with a CRLF appended, and then
    // emptied.
    AnswerUploadReport::appendMessage(u"保存活动失败：第一节 已从另一个U盘上传"_s);

    ASSERT_TRUE(m_signIn.SignInFromPage(u"teacher"_s, kPassword)) << m_dialogs.shown.join(u'|').toStdString();
    EXPECT_TRUE(m_state.SignedIn);
    EXPECT_TRUE(m_state.OfflinePreferred);
    EXPECT_EQ(m_teacher.userId, 1001);
    EXPECT_EQ(m_teacher.realName, u"王老师"_s) << "the stick's file comes first";
    ASSERT_NE(m_signIn.teacherRecord(), nullptr);
    EXPECT_EQ(m_settings.main.lastLoginUser, u"teacher"_s);
    EXPECT_TRUE(logged(u"teacher 从离线数据登录成功 - "_s + ProgramInfo::caption()));
    EXPECT_EQ(m_dialogs.shown, QStringList {u"保存活动失败：第一节 已从另一个U盘上传\r\n"_s});
    EXPECT_TRUE(AnswerUploadReport::messageText().isEmpty()) << "shown once, then emptied";
    EXPECT_EQ(programEnds, 0);

    m_signIn.SignOut();
    EXPECT_FALSE(m_state.SignedIn);
    EXPECT_EQ(m_signIn.teacherRecord(), nullptr);
    EXPECT_EQ(m_teacher.userId, 0);
    EXPECT_TRUE(logged(u"用户注销"_s));
}

TEST_F(SignInTest, OfflineFailuresShowTheirTextAndLogTheReason)
{
    saveDataFile(stick(), u"teacher"_s, kPassword);
    m_signIn.setOnlineChoice(OnlineChoice::Offline);
    RecordingWindows windows;
    m_signIn.setWaitWindow(&windows);

    EXPECT_FALSE(m_signIn.SignInFromPage(u"teacher"_s, u"别的密码"_s));
    EXPECT_FALSE(m_signIn.SignInFromPage(u"nobody"_s, kPassword));
    // The wrong password and the unknown login give different texts, in the order the attempts
    // were made.
    EXPECT_EQ(m_dialogs.shown, (QStringList {SignInController::kWrongNameOrPassword, SignInController::kNoDataFile}));
    const QStringList waitedOnce {u"show:"_s + SignInController::kSigningIn, u"hide"_s};
    // Each attempt shows the wait window with the signing-in text and then hides it, whether it
    // fails or not.
    EXPECT_EQ(windows.waiting, waitedOnce + waitedOnce) << "the wait window goes whatever happens";
    // The failure log line carries the reason after a slash.
    EXPECT_TRUE(logged(u"teacher 从离线数据登录失败 - "_s + ProgramInfo::caption() + u"/密钥验证失败"_s));
    EXPECT_FALSE(m_state.SignedIn);
    EXPECT_EQ(m_signIn.teacherRecord(), nullptr);
    EXPECT_EQ(m_teacher.userId, 0);
}

TEST_F(SignInTest, TheTenthFailureInARowEndsTheProgramAndASuccessResetsTheCount)
{
    saveDataFile(stick(), u"teacher"_s, kPassword);
    // Nine failures, a success and nine more failures: the success must reset the count, so
    // nothing ends yet.
    for (int failure = 1; failure <= 9; ++failure)
        EXPECT_FALSE(m_signIn.SignInFromPage(u"teacher"_s, u"猜"_s));
    ASSERT_TRUE(m_signIn.SignInFromPage(u"teacher"_s, kPassword));
    m_signIn.SignOut();
    for (int failure = 1; failure <= 9; ++failure)
        EXPECT_FALSE(m_signIn.SignInFromPage(u"teacher"_s, u"猜"_s));
    EXPECT_EQ(programEnds, 0);
    EXPECT_FALSE(m_dialogs.shown.contains(SignInController::kTooManyFailures));

    // The tenth failure in a row first shows its own wrong-password text, then the too-many text
    // under the program title, and asks the program to end once.
    EXPECT_FALSE(m_signIn.SignInFromPage(u"teacher"_s, u"猜"_s));
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(m_dialogs.shown.last(), SignInController::kTooManyFailures) << "after the tenth failure's own message";
    EXPECT_EQ(m_dialogs.shown.at(m_dialogs.shown.size() - 2), SignInController::kWrongNameOrPassword);
    EXPECT_EQ(m_dialogs.shownTitles.last(), ProgramInfo::kTitle);
}

// After an online refresh the record's name carries the school's "@[company]"; its file is
// still named and keyed by the login alone. The teacher signs in offline with the login as
// typed online, with or without the company, and the next save goes to the same file.
TEST_F(SignInTest, AFileSavedAfterAnOnlineRefreshOpensWithTheLoginAsTyped)
{
    saveDataFile(stick(), u"teacher@[CX001]"_s, kPassword, u"王老师"_s, u"CX001"_s);
    const QDir data(stick() + u"/data"_s);

    // The bare login, the full login and a space-padded login all open the same record, and after
    // each save there is still exactly one .VK file.
    for (const QString &typed : {u"teacher"_s, u"teacher@[CX001]"_s, u" teacher "_s}) {
        SCOPED_TRACE(typed.toStdString());
        ASSERT_TRUE(m_signIn.SignInFromPage(typed, kPassword)) << m_dialogs.shown.join(u'|').toStdString();
        EXPECT_EQ(m_signIn.teacherRecord()->UserName, u"teacher@[CX001]"_s);
        m_signIn.SaveOffline({});
        EXPECT_EQ(data.entryList({u"*.VK"_s}, QDir::Files).size(), 1);
        m_signIn.SignOut();
    }

    // And the other way: a file saved offline is what an online refresh reads first.
    TQ8User online;
    online.UserName = u"teacher"_s;
    // A fresh user with the bare login and the same password finds the name saved in the file
    // above.
    online.SetFileAccess(m_folders, kPassword, false);
    online.Refresh(nullptr);
    EXPECT_EQ(online.RealName, u"王老师"_s);
}

// The server accepts a login in any letter case; the file keeps the spelling of its save
// in its name and key. Typed in another case, the login opens that file and the next save
// replaces it instead of starting a second one. A file whose name has that exact spelling
// comes first.
TEST_F(SignInTest, ALoginInAnotherLetterCaseOpensTheFileSavedUnderItsSpelling)
{
    saveDataFile(disk(), u"Teacher"_s, kPassword, u"王老师"_s);
    const QDir data(disk() + u"/data"_s);

    for (const QString &typed : {u"teacher"_s, u"TEACHER@[CX001]"_s, u"Teacher"_s}) {
        SCOPED_TRACE(typed.toStdString());
        ASSERT_TRUE(m_signIn.SignInFromPage(typed, kPassword)) << m_dialogs.shown.join(u'|').toStdString();
        EXPECT_EQ(m_teacher.realName, u"王老师"_s);
        m_signIn.SaveOffline({});
        // After each save the data folder holds only the file named for the spelling it was first
        // saved under.
        EXPECT_EQ(data.entryList({u"*.VK"_s}, QDir::Files), QStringList {DataFile::fileName(u"Teacher"_s)});
        m_signIn.SignOut();
    }
    EXPECT_FALSE(m_signIn.SignInFromPage(u"teacher"_s, u"别的密码"_s)) << "the password still decides";

    // A stick file spelled exactly as typed wins over the disk file, which its different real name
    // shows.
    saveDataFile(stick(), u"teacher"_s, kPassword, u"另一位老师"_s);
    ASSERT_TRUE(m_signIn.SignInFromPage(u"teacher"_s, kPassword));
    EXPECT_EQ(m_teacher.realName, u"另一位老师"_s);
}

TEST_F(SignInTest, OfflineSaveClearsEveryAnswerAndShowsTheUploadMessage)
{
    saveDataFile(stick(), u"teacher"_s, kPassword);
    ASSERT_TRUE(m_signIn.SignInFromPage(u"teacher"_s, kPassword));
    // An answer nested in a new sheet and activity is flagged modified, so the save can be seen to
    // clear it.
    TQ8ExamAnswer *answer = m_signIn.teacherRecord()->Sheets().Add()->Activities.Add()->Answers().Add();
    answer->SetModified(true);

    AnswerUploadReport::appendMessage(u"保存活动失败：第二节 已从另一个U盘上传"_s);
    m_signIn.SaveOffline({});
    EXPECT_FALSE(answer->Modified) << "an answer in the data file counts as stored";
    EXPECT_FALSE(AnswerUploadReport::offlineSaveInProgress());
    EXPECT_EQ(m_dialogs.shown.last(), u"保存活动失败：第二节 已从另一个U盘上传\r\n"_s);
    EXPECT_TRUE(AnswerUploadReport::messageText().isEmpty());
}

TEST_F(SignInTest, CommandsNeedATeacherAndOnlineThePortalSession)
{
    struct Case
    {
        bool signedIn;
        bool offline;
        bool classMode;
        QString sessionId;
        QString refusal;
    };
    // A missing sign-in is refused first; signed in online with no portal session id the command
    // waits unless class mode is on; offline needs no session id.
    const Case cases[] = {
        {false, true, false, {}, SignInController::kNotSignedIn},
        {true, false, false, {}, SignInController::kPortalPending},
        {true, false, false, u"web-1"_s, {}},
        {true, false, true, {}, {}},
        {true, true, false, {}, {}},
    };
    for (const Case &c : cases) {
        m_state.SignedIn = c.signedIn;
        m_state.OfflinePreferred = c.offline;
        m_state.ClassMode = c.classMode;
        m_context.sessionId = c.sessionId;
        m_dialogs.shown.clear();
        EXPECT_EQ(m_signIn.RequireSignedIn(), c.refusal.isEmpty()) << c.refusal.toStdString();
        EXPECT_EQ(m_dialogs.shown, c.refusal.isEmpty() ? QStringList() : QStringList {c.refusal});
    }
}

// Errors arrive every half second for a minute while the server is out of reach: the
// handler tries to log on again four times quickly, then every twenty seconds.
TEST_F(SignInTest, ReconnectAttemptsFollowTheScheduleOnlyWhileSignedInOnline)
{
    m_session.setLogonUsername(u"teacher"_s);
    m_session.setLogonDatabase(u"127.0.0.1:1"_s);
    // Returns how many reconnect-failure log lines one simulated minute of errors added.
    auto attemptsOverAMinute = [this] {
        const qsizetype before = logTexts().filter(u"重新连接服务器失败"_s).size();
        const QDateTime start = m_clock.time;
        // From 0 to 60000 ms inclusive in 500 ms steps is 121 errors.
        for (qint64 ms = 0; ms <= 60000; ms += 500) {
            m_clock.time = start.addMSecs(ms);
            m_errors.HandleAppError(u"Connection lost."_s);
        }
        // The clock then jumps an hour ahead, so the next measured minute starts well after these
        // attempts.
        m_clock.time = start.addSecs(3600);
        return logTexts().filter(u"重新连接服务器失败"_s).size() - before;
    };

    // Offline, errors never lead to a reconnect attempt.
    m_state.SignedIn = true;
    m_state.OfflinePreferred = true;
    EXPECT_EQ(attemptsOverAMinute(), 0);
    m_state.OfflinePreferred = false;
    // Each attempt here fails and writes one failure log line, which is what the helper counts.
    EXPECT_EQ(attemptsOverAMinute(), 6) << "at 0, 1.5, 3, 4.5, 25 and 45.5 s";
    // The shown text puts the error inside brackets without its own trailing period.
    EXPECT_EQ(m_dialogs.shown.last(), u"与服务器的连接中断(Connection lost)."_s);
}
