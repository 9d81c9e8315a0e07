#pragma once

#include "app/sign_in_mode.h"
#include "storage/session_operations.h"
#include "userdata/heart_beat_thread.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AnswerSaveHook;
class AppErrorHandler;
class Dialogs;
class KeyboardState;
class LocalSettings;
class PageWindows;
class PortalBrowser;
class ServerClock;
class TOracleSession;
class TQ8User;
struct AppState;
struct DataFileFolders;
struct SignedInTeacher;
struct SignInContext;

// Signs the teacher in, online against the school's server or offline from the encrypted
// data file, keeps them registered in the server's list of online users and signs out.
class SignInController final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxPageFailures = 10;
    // A clock this far from the database's is worth a line in the log.
    static constexpr double kClockWarningDays = 0.5;
    static inline const QString kSkipMarker = QStringLiteral("[SKIP]");
    static inline const QString kWrongNameOrPassword = QStringLiteral("登录失败。错误的用户名或密码。");
    static inline const QString kNoDataFile =
        QStringLiteral("没有离线数据文件，您需要先把试卷数据保存到优盘或硬盘后才能使用离线功能。");
    static inline const QString kDuplicateLoginPrefix = QStringLiteral(
        "检测到此用户已登录系统，请确认不会由于两个客户端同时操作而造成冲突。\r\n已登录用户信息:\r\n\r\n");
    static inline const QString kDuplicateLoginTitle = QStringLiteral("重复登录确认");
    static inline const QString kTooManyFailures = QStringLiteral("尝试登录失败超过十次，系统将退出。");
    static inline const QString kSigningIn = QStringLiteral("正在登录，请稍候...");
    static inline const QString kNotSignedIn = QStringLiteral("未登录系统不能执行此操作");
    static inline const QString kPortalPending =
        QStringLiteral("登录操作尚未完成，请稍候再执行。如果问题始终出现，请与技术人员联系。");

    // Where the data files lie at this moment (a stick may come and go).
    using DataFileFoldersSource = std::function<DataFileFolders()>;
    // A new database session with the program's transport settings, for the heartbeat.
    using SessionFactory = std::function<std::unique_ptr<TOracleSession>()>;

    // Nothing is owned; everything must outlive the controller.
    struct Services
    {
        TOracleSession &session;
        AppState &state;
        SignInContext &context;
        SignedInTeacher &teacher;
        ServerClock &clock;
        LocalSettings &settings;
        Dialogs &dialogs;
        AppErrorHandler &errors;
        const KeyboardState &keyboard;
        const AnswerSaveHook &answerSaveHook;
        DataFileFoldersSource dataFileFolders;
        SessionFactory newSession;
    };

    explicit SignInController(Services services, QObject *parent = nullptr);
    ~SignInController() override;

    void setOnlineChoice(OnlineChoice choice) { m_onlineChoice = choice; }
    void setHeartbeatTiming(THeartBeatThread::Timing timing) { m_heartbeatTiming = timing; }
    // The main window's hidden browser, once it exists.
    void setPortalBrowser(PortalBrowser *browser) { m_portalBrowser = browser; }
    // The main window, once it exists: its wait window shows while the teacher signs in.
    void setWaitWindow(PageWindows *windows) { m_waitWindow = windows; }

    // Signs in with the name, password and logon database set on the session (the
    // password given here). Throws the teacher's text on failure.
    void SignIn(const QString &password);
    // The sign-in page's variant: "name@@address" names the logon database as well. Shows
    // a failure and counts it; false for a failure. Asks to end the program after the
    // tenth failure in a row, or when an offline sign-in brought no teacher record.
    bool SignInFromPage(const QString &user, const QString &password);
    // With what the parameter file or the command line put into the context; false when
    // offline mode is in force and no teacher record was loaded. Throws on failure.
    bool signInWithContext();
    // After a successful sign-in: heartbeat, the duplicate-login warning, the clock check.
    void AfterSignIn();
    void SignOut();
    // Tells the teacher why a command that needs a signed-in teacher cannot run now.
    bool RequireSignedIn();
    // Shows the broadcast message when it has not been shown yet.
    void ShowBroadcastMessage();
    // Saves the teacher's data file (empty folder: where it lies), then shows what the
    // save of activities had to report.
    void SaveOffline(const QString &folder);

    bool signedInOnline() const;
    // The teacher's record: offline, and online in class mode.
    TQ8User *teacherRecord() const { return m_record.get(); }
    const QString &duplicateLoginText() const { return m_duplicateLoginText; }
    const QString &skipMarker() const { return m_skipMarker; }
    qint64 onlineUserRowId() const;
    bool heartbeatRunning() const;

signals:
    void programMustEnd();
    // The heartbeat brought a broadcast message not shown yet.
    void broadcastMessageArrived();

private:
    void signInOffline(const DataFileFolders &folders, const QString &login);
    void signInOnline(const DataFileFolders &folders, const QString &login);
    std::unique_ptr<TQ8User> newTeacherRecord(const DataFileFolders &folders, const QString &login, bool offline) const;
    void rememberNameToShow(const QString &name);
    void showUploadMessage();
    void startHeartbeat();
    void stopHeartbeat();
    QString connectionLogText() const;

    Services m_services;
    OnlineChoice m_onlineChoice = OnlineChoice::Automatic;
    THeartBeatThread::Timing m_heartbeatTiming;
    PortalBrowser *m_portalBrowser = nullptr;
    PageWindows *m_waitWindow = nullptr;
    QString m_password;
    QString m_nameToShow;
    QString m_skipMarker;
    QString m_duplicateLoginText;
    QString m_broadcastMessage;
    qint64 m_onlineUserRowId = -1;
    int m_pageFailures = 0;
    SessionOperations::Computer m_computer;
    std::unique_ptr<TQ8User> m_record;
    std::unique_ptr<THeartBeatThread> m_heartbeat;
};
