/*
 * Reads and writes the computer's local settings file in three sections, and open() gives each
 * method a fresh container. Reads take the in-memory value or a built-in default as the fallback,
 * so a missing key either leaves a field as it was or resets it. The auto-login password stays
 * scrambled even in memory. The lock password is plain in memory and is scrambled behind a marker
 * when saved. Once checkReadable finds the file unreadable, open() gives a container that answers
 * defaults and drops writes.
 */
#include "core/local_settings.h"

#include "core/cipher/cipher_keys.h"
#include "core/cipher/scrambler.h"
#include "core/gbk.h"
#include "core/text_ini_file.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kMain = u"Q8C"_s;
const QString kAutoLogin = u"AutoLoginSet"_s;
const QString kSession = u"Q8Settings"_s;

// Secrets that older files kept in plain text are stored scrambled behind this marker;
// a value without it is read as plain text and scrambled at the next save.
const QString kScrambledMarker = u"{S}"_s;

// The 16-bit key shared by scrambled and unscrambled, derived by TextKey from the configured key
// text.
quint16 autoLoginKey()
{
    return TextKey(cipherKeys().autoLoginKeyText);
}

// The GBK bytes are scrambled and the result is kept as Latin-1 text. unscrambled takes the
// reverse path: Latin-1 text to bytes, then unscramble, then GBK decode.
QString scrambled(const QString &plain)
{
    return QString::fromLatin1(Scramble(Gbk::encode(plain), autoLoginKey()));
}

QString unscrambled(const QString &hex)
{
    return Gbk::decode(Unscramble(hex.toLatin1(), autoLoginKey()));
}

BatchInputFont readBatchInputFont(IniFile &f, const BatchInputFont &defaults)
{
    return {f.ReadString(kSession, u"BatchInputFont.Name"_s, defaults.name),
            f.ReadInteger(kSession, u"BatchInputFont.Size"_s, defaults.size),
            f.ReadInteger(kSession, u"BatchInputFont.Color"_s, defaults.color),
            f.ReadBool(kSession, u"BatchInputFont.Bold"_s, defaults.bold)};
}

// An empty password is stored as an empty value without the marker, and plainSecret passes that
// back as empty.
QString storedSecret(const QString &plain)
{
    return plain.isEmpty() ? QString() : kScrambledMarker + scrambled(plain);
}

// A value without the marker is taken as plain text from an older file.
QString plainSecret(const QString &stored)
{
    return stored.startsWith(kScrambledMarker) ? unscrambled(stored.mid(kScrambledMarker.size())) : stored;
}

// The password goes out exactly as held: already scrambled and without the marker.
void writeAutoLogin(IniFile &ini, const AutoLoginSettings &autoLogin)
{
    ini.WriteBool(kAutoLogin, u"AutoLogin"_s, autoLogin.autoLogin);
    ini.WriteString(kAutoLogin, u"AutoLoginUser"_s, autoLogin.user);
    ini.WriteString(kAutoLogin, u"AutoLoginPass"_s, autoLogin.scrambledPassword);
}

// The settings of a run whose file cannot be read: every read gives its default (the
// value in force), every write is left out.
class DetachedIniFile final : public IniFile
{
public:
    // The typed reads inherited from IniFile call ReadString with an empty default and get it
    // back. They fail to parse it and so also answer their own defaults.
    QString ReadString(const QString &, const QString &, const QString &defaultValue) override { return defaultValue; }
    void WriteString(const QString &, const QString &, const QString &) override {}
    QStringList ReadSection(const QString &) override { return {}; }
    QStringList ReadSections() override { return {}; }
    QStringList ReadSectionValues(const QString &) override { return {}; }
    void EraseSection(const QString &) override {}
    void DeleteKey(const QString &, const QString &) override {}
    void UpdateFile() override {}
};

} // namespace

QString LocalSettings::checkReadable()
{
    const QFileInfo info(m_filePath);
    // A missing file is no error, because the first write creates it. A dangling symbolic link
    // does not count as missing and fails the regular-file check below.
    if (!info.exists() && !info.isSymLink())
        return {};
    QString reason;
    QFile file(m_filePath);
    if (!info.isFile())
        reason = u"不是普通文件"_s;
    else if (!file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    if (reason.isEmpty())
        return {};
    // Only this line sets the detached state and nothing here clears it, so every later open() in
    // this run gives a DetachedIniFile.
    m_detached = true;
    return u"无法读取配置文件：%1\r\n（%2）\r\n本次运行使用默认设置，更改的设置不会保存。"_s.arg(m_filePath, reason);
}

std::unique_ptr<IniFile> LocalSettings::open() const
{
    // Each call makes a new container, and the caller holds it only while its own method runs.
    if (m_detached)
        return std::make_unique<DetachedIniFile>();
    auto ini = std::make_unique<TextIniFile>(m_filePath);
    ini->setOwnerOnly(true);
    return ini;
}

void LocalSettings::LoadMainSettings()
{
    const auto ini = open();
    // Each read takes the field's current value as its default, so a missing key leaves the field
    // as it was.
    main.curSubject = ini->ReadString(kMain, u"Q8C_CurSubject"_s, main.curSubject);
    main.lastLoginUser = ini->ReadString(kMain, u"Q8C_LastLoginUser"_s, main.lastLoginUser);
    main.curStuGroup = ini->ReadString(kMain, u"Q8C_CurStuGroup"_s, main.curStuGroup);
    main.showBkImages = ini->ReadBool(kMain, u"Q8C_ShowBkImages"_s, main.showBkImages);
    main.userTeachPros = ini->ReadString(kMain, u"Q8C_UserTeachPros"_s, main.userTeachPros);
    autoLoginSet.autoLogin = ini->ReadBool(kAutoLogin, u"AutoLogin"_s, autoLoginSet.autoLogin);
    autoLoginSet.user = ini->ReadString(kAutoLogin, u"AutoLoginUser"_s, autoLoginSet.user);
    // The password is loaded in its stored scrambled form; GetLoginInfo unscrambles it on request.
    autoLoginSet.scrambledPassword = ini->ReadString(kAutoLogin, u"AutoLoginPass"_s, autoLoginSet.scrambledPassword);
    LoadSessionSettings();
}

void LocalSettings::SaveMainSettings()
{
    // Writes neither showBkImages nor userTeachPros; userTeachPros has its own write in
    // WriteUserTeachPros.
    const auto ini = open();
    ini->WriteString(kMain, u"Q8C_CurSubject"_s, main.curSubject);
    ini->WriteString(kMain, u"Q8C_LastLoginUser"_s, main.lastLoginUser);
    ini->WriteString(kMain, u"Q8C_CurStuGroup"_s, main.curStuGroup);
    writeAutoLogin(*ini, autoLoginSet);
}

void LocalSettings::LoadSessionSettings()
{
    // Without a file, every session field keeps its current value, including the tuning values
    // that would otherwise reset to the built-in defaults.
    if (!QFileInfo::exists(m_filePath))
        return;
    const SessionSettings defaults;
    SessionSettings &s = session;
    const auto ini = open();
    IniFile &f = *ini;
    // Display options and the receiver's last parameters keep the value in force as their
    // default; the tuning values fall back to the built-in defaults.
    s.showRealName = f.ReadBool(kSession, u"ShowRealName"_s, s.showRealName);
    s.timeoutAction = f.ReadInteger(kSession, u"TimeoutAction"_s, s.timeoutAction);
    s.quesDisplayScale = f.ReadInteger(kSession, u"QuesDisplayScale"_s, s.quesDisplayScale);
    s.answerAreaStyle = f.ReadInteger(kSession, u"AnswerAreaStyle"_s, s.answerAreaStyle);
    s.autoShowAnswerRes = f.ReadBool(kSession, u"AutoShowAnswerRes"_s, s.autoShowAnswerRes);
    s.showRankInReport = f.ReadBool(kSession, u"ShowRankInReport"_s, s.showRankInReport);
    s.fontColor = f.ReadInteger(kSession, u"FontColor"_s, s.fontColor);
    s.defBackImageFile = f.ReadString(kSession, u"DefBackImageFile"_s, s.defBackImageFile);
    s.lastUsbParam1 = f.ReadString(kSession, u"Q8C_LastUsbParam1"_s, s.lastUsbParam1);
    s.lastUsbParam2 = f.ReadString(kSession, u"Q8C_LastUsbParam2"_s, s.lastUsbParam2);
    s.simUsbTestData = f.ReadInteger(kSession, u"Q8C_SimUsbTestData"_s, s.simUsbTestData);
    // For this key and most of those below, a missing or unparsable value resets the field to the
    // built-in default instead of keeping the value in force.
    s.simExtraTime = f.ReadFloat(kSession, u"Q8C_SimExtraTime"_s, defaults.simExtraTime);
    s.enableUdpServer = f.ReadBool(kSession, u"Q8C_EnableUdpServer"_s, defaults.enableUdpServer);
    s.enableTcpServer = f.ReadBool(kSession, u"Q8C_EnableTcpServer"_s, defaults.enableTcpServer);
    // The current password goes in as its stored form. A missing key then comes back through
    // plainSecret as that same password rather than being read as plain text.
    s.lockPodPassword = plainSecret(f.ReadString(kSession, u"Q8C_LockPod_Pwd"_s, storedSecret(s.lockPodPassword)));
    s.deviceIndexCount = f.ReadInteger(kSession, u"Q8C_DeviceIndexCount"_s, defaults.deviceIndexCount);
    s.tcpGroupCount = f.ReadInteger(kSession, u"Q8C_TcpGroupCount"_s, defaults.tcpGroupCount);
    s.tcpGroupDelayMs = f.ReadInteger(kSession, u"Q8C_TcpGroupDelay"_s, defaults.tcpGroupDelayMs);
    s.deviceDelayMs = f.ReadInteger(kSession, u"Q8C_DeviceDelay"_s, defaults.deviceDelayMs);
    s.useUdpBroadcast = f.ReadBool(kSession, u"Q8C_UseUDPBroadcast"_s, defaults.useUdpBroadcast);
    s.udpCmdDelayMs = f.ReadInteger(kSession, u"Q8C_UDPCmdDelay"_s, defaults.udpCmdDelayMs);
    s.udpRepeatTimes = f.ReadInteger(kSession, u"Q8C_UDPRepeatTimes"_s, defaults.udpRepeatTimes);
    s.udpPkgSize = f.ReadInteger(kSession, u"Q8C_UDPPkgSize"_s, defaults.udpPkgSize);
    s.udpPkgDelayMs = f.ReadInteger(kSession, u"Q8C_UDPPkgDelay"_s, defaults.udpPkgDelayMs);
    s.udpRepeatDelayMs = f.ReadInteger(kSession, u"Q8C_UDPRepeatDelay"_s, defaults.udpRepeatDelayMs);
    s.udpIdleRepeatDelayCycle = f.ReadInteger(kSession, u"Q8C_UDPIdleRepeatDelayCycle"_s, defaults.udpIdleRepeatDelayCycle);
    s.udpBroadcastAddress = f.ReadString(kSession, u"Q8C_UDPBroadcastAddress"_s, defaults.udpBroadcastAddress);
    s.udpAutoReBroadcast = f.ReadBool(kSession, u"Q8C_UDPAutoReBroadcast"_s, defaults.udpAutoReBroadcast);
    s.useDebug = f.ReadBool(kSession, u"Q8C_UseDebug"_s, defaults.useDebug);
    s.actonceSheetId = f.ReadInteger(kSession, u"Q8C_Actonce_SheetId"_s, defaults.actonceSheetId);
    s.actonceQuestionId = f.ReadInteger(kSession, u"Q8C_Actonce_QuestionId"_s, defaults.actonceQuestionId);
    s.devActiveId = f.ReadInteger(kSession, u"DevActiveID"_s, defaults.devActiveId);
    // The font keys here fall back to the built-in font, not to the one in force.
    s.batchInputFont = readBatchInputFont(f, defaults.batchInputFont);
}

bool LocalSettings::LoadBatchInputFont()
{
    if (!QFileInfo::exists(m_filePath))
        return false;
    // Unlike LoadSessionSettings, this uses the font in force as the fallback, so a missing font
    // key keeps its value.
    session.batchInputFont = readBatchInputFont(*open(), session.batchInputFont);
    return true;
}

void LocalSettings::SaveBatchInputFont()
{
    if (!QFileInfo::exists(m_filePath))
        return;
    const BatchInputFont &font = session.batchInputFont;
    const auto ini = open();
    ini->WriteString(kSession, u"BatchInputFont.Name"_s, font.name);
    ini->WriteInteger(kSession, u"BatchInputFont.Size"_s, font.size);
    ini->WriteInteger(kSession, u"BatchInputFont.Color"_s, font.color);
    ini->WriteBool(kSession, u"BatchInputFont.Bold"_s, font.bold);
}

// Unlike SaveBatchInputFont, this writes even when the file is missing. It writes only the display
// options, the receiver's last parameters and the lock password; this class never writes
// simUsbTestData or the device and network tuning values.
void LocalSettings::SaveSessionSettings()
{
    const SessionSettings &s = session;
    const auto ini = open();
    IniFile &f = *ini;
    f.WriteBool(kSession, u"ShowRealName"_s, s.showRealName);
    f.WriteInteger(kSession, u"TimeoutAction"_s, s.timeoutAction);
    f.WriteInteger(kSession, u"QuesDisplayScale"_s, s.quesDisplayScale);
    f.WriteInteger(kSession, u"AnswerAreaStyle"_s, s.answerAreaStyle);
    f.WriteBool(kSession, u"AutoShowAnswerRes"_s, s.autoShowAnswerRes);
    f.WriteBool(kSession, u"ShowRankInReport"_s, s.showRankInReport);
    f.WriteInteger(kSession, u"FontColor"_s, s.fontColor);
    f.WriteString(kSession, u"DefBackImageFile"_s, s.defBackImageFile);
    f.WriteString(kSession, u"Q8C_LastUsbParam1"_s, s.lastUsbParam1);
    f.WriteString(kSession, u"Q8C_LastUsbParam2"_s, s.lastUsbParam2);
    // Always writes the marked form, so a plain password read from an older file is stored
    // scrambled from this save on.
    f.WriteString(kSession, u"Q8C_LockPod_Pwd"_s, storedSecret(s.lockPodPassword));
}

void LocalSettings::SaveActonceIds()
{
    const auto ini = open();
    ini->WriteInteger(kSession, u"Q8C_Actonce_SheetId"_s, session.actonceSheetId);
    ini->WriteInteger(kSession, u"Q8C_Actonce_QuestionId"_s, session.actonceQuestionId);
}

void LocalSettings::SetAutoLogin(bool on, bool saveNow)
{
    // Turning automatic sign-in on or off clears the remembered name and password either way.
    // Without saveNow, the change reaches the file only at the next SaveMainSettings.
    autoLoginSet = {on, {}, {}};
    if (saveNow)
        writeAutoLogin(*open(), autoLoginSet);
}

void LocalSettings::RememberSignIn(const QString &user, const QString &password)
{
    main.lastLoginUser = user;
    // With automatic sign-in off, the name and password already held are kept as they are and
    // saved unchanged.
    if (autoLoginSet.autoLogin) {
        autoLoginSet.user = user;
        autoLoginSet.scrambledPassword = scrambled(password);
    }
    SaveMainSettings();
}

QString LocalSettings::GetLoginInfo(const QString &what) const
{
    // Matching ignores case, so "pass" and "PASS" give the same answer; an unknown item gives an
    // empty string.
    const QString item = what.toUpper();
    if (item == u"AUTOLOGIN"_s)
        return autoLoginSet.autoLogin ? u"1"_s : u"0"_s;
    if (item == u"USER"_s)
        return autoLoginSet.user;
    if (item == u"PASS"_s)
        return unscrambled(autoLoginSet.scrambledPassword);
    return {};
}

int LocalSettings::nextDevActiveId(int current)
{
    // Values 21 to 254 step up by one. 255 wraps to 21, and anything outside the range, such as
    // the default 0, also goes to 21.
    return current >= kFirstDevActiveId && current < kLastDevActiveId ? current + 1 : kFirstDevActiveId;
}

int LocalSettings::AdvanceDevActiveId()
{
    session.devActiveId = nextDevActiveId(session.devActiveId);
    open()->WriteInteger(kSession, u"DevActiveID"_s, session.devActiveId);
    return session.devActiveId;
}

QString LocalSettings::ReadUserTeachPros()
{
    // Read from the file on each call, with the value held as the fallback for a missing key.
    main.userTeachPros = open()->ReadString(kMain, u"Q8C_UserTeachPros"_s, main.userTeachPros);
    return main.userTeachPros;
}

void LocalSettings::WriteUserTeachPros(const QString &profile)
{
    main.userTeachPros = profile;
    open()->WriteString(kMain, u"Q8C_UserTeachPros"_s, profile);
}
