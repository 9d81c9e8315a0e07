#pragma once

#include "core/ini_file.h"

#include <QString>

#include <memory>

// Section "Q8C": the teacher's last choices.
struct MainSettings
{
    QString curSubject;
    QString lastLoginUser;
    QString curStuGroup;
    bool showBkImages = true; // read only
    QString userTeachPros;    // the teaching profile; only the hosted pages interpret it
};

// Section "AutoLoginSet".
struct AutoLoginSettings
{
    bool autoLogin = false;
    QString user;
    QString scrambledPassword; // hexadecimal text
};

// The font sample of the batch input window; colour as 0x00BBGGRR.
struct BatchInputFont
{
    QString name = QStringLiteral("Noto Sans CJK SC");
    int size = 12;
    int color = 0;
    bool bold = false;
};

// Section "Q8Settings": the class session's display options and the answer devices' tuning.
struct SessionSettings
{
    bool showRealName = true;
    int timeoutAction = 0; // 0 stay and forbid, 1 stay and allow, 2 go on until all answered
    int quesDisplayScale = 100;
    int answerAreaStyle = 0;
    bool autoShowAnswerRes = true;
    bool showRankInReport = true;
    int fontColor = 0; // 0x00BBGGRR
    QString defBackImageFile;
    QString lastUsbParam1; // channel of the receiver last configured
    QString lastUsbParam2; // radio address of the receiver last configured
    int simUsbTestData = 0;
    double simExtraTime = 0.0; // days added to the program's clock
    bool enableUdpServer = true;
    bool enableTcpServer = false;
    QString lockPodPassword;
    int deviceIndexCount = 10;
    int tcpGroupCount = 60;
    int tcpGroupDelayMs = 1000;
    int deviceDelayMs = 1000;
    bool useUdpBroadcast = true;
    int udpCmdDelayMs = 100;
    int udpRepeatTimes = 6;
    int udpPkgSize = 4096;
    int udpPkgDelayMs = 10;
    int udpRepeatDelayMs = 50;
    int udpIdleRepeatDelayCycle = 30;
    // Directed broadcast address of the terminals' subnet; empty: computed from the network.
    QString udpBroadcastAddress;
    bool udpAutoReBroadcast = false;
    bool useDebug = false;
    int actonceSheetId = 1;
    int actonceQuestionId = 1;
    int devActiveId = 0;
    BatchInputFont batchInputFont;
};

// The local settings file of this computer. The file is opened for every access and
// never held open; a missing file reads as the defaults, the first write creates it.
// Only the user-interface thread uses it.
class LocalSettings
{
public:
    static constexpr int kFirstDevActiveId = 21;
    static constexpr int kLastDevActiveId = 255;

    LocalSettings() = default;
    explicit LocalSettings(QString filePath) : m_filePath(std::move(filePath)) {}

    const QString &filePath() const { return m_filePath; }
    void setFilePath(const QString &filePath) { m_filePath = filePath; }

    MainSettings main;
    AutoLoginSettings autoLoginSet;
    SessionSettings session;

    void LoadMainSettings();
    void SaveMainSettings();
    void LoadSessionSettings();
    void SaveSessionSettings();
    void SaveActonceIds();
    // The batch input window's sample font alone, read over the values in session and
    // written, only when the file exists: that window never creates it. Load answers
    // whether the file existed.
    bool LoadBatchInputFont();
    void SaveBatchInputFont();

    void SetAutoLogin(bool on, bool saveNow);
    // After a successful sign-in: remembers name and password when automatic sign-in is on,
    // and saves the main settings.
    void RememberSignIn(const QString &user, const QString &password);
    // "AUTOLOGIN" -> "1"/"0", "USER" -> stored name, "PASS" -> the unscrambled password.
    QString GetLoginInfo(const QString &what) const;

    // Moves "DevActiveID" to its next value in 21..255 and writes it at once.
    int AdvanceDevActiveId();
    static int nextDevActiveId(int current);

    // The teaching profile, read and written at once by the page commands.
    QString ReadUserTeachPros();
    void WriteUserTeachPros(const QString &profile);

    // Checks once, at start, that an existing settings file can be read. When it cannot
    // (another account's file, a folder in its place), the settings live only in memory
    // for this run: reads give the values in force, writes are left out. Answers the
    // message for the teacher then; empty when the file is readable or missing.
    QString checkReadable();

    // A settings file with owner-only permissions: it carries passwords.
    std::unique_ptr<IniFile> open() const;

private:
    QString m_filePath;
    bool m_detached = false;
};
