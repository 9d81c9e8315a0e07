#include "app/launch_parameters.h"
#include "app/parameter_file.h"
#include "app/restart.h"
#include "app/sign_in_context.h"
#include "core/cipher/scrambler.h"
#include "core/gbk.h"
#include "core/program_paths.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Writes a parameter file the way the launcher does, independently of ParameterFile::write.
void writeLauncherFile(const QString &path, const QByteArray &plain)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Scramble(plain, TextKey(QFileInfo(path).fileName().toUpper().toLatin1())));
}

} // namespace

TEST(ParameterFile, LauncherFileIsReadAppliedInOrderAndDeleted)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/a.tmp"_s;
    const QByteArray pass = Scramble(Gbk::encode(u"秘密pw"_s), 31415);
    writeLauncherFile(path, "SID=s-1\r\nWebServer=http://portal.school\r\nIEHwnd=77\r\nIsapiServer=\r\n"
                            "Server=db.school:8661\r\nUser=zhang\r\nPass=" + pass);

    const ParameterFile::Entries entries = ParameterFile::take(path);
    EXPECT_FALSE(QFileInfo::exists(path));

    SignInContext context;
    context.isapiServer = u"kept"_s;
    EXPECT_EQ(applyLaunchParameters(entries, context),
              (QStringList{u"SID"_s, u"WebServer"_s, u"Server"_s, u"User"_s}));
    EXPECT_EQ(context.sessionId, u"s-1"_s);
    EXPECT_TRUE(context.startedFromWebPortal);
    EXPECT_EQ(context.webServer, u"http://portal.school"_s);
    EXPECT_EQ(context.isapiServer, u"kept"_s) << "an empty value changes nothing";
    EXPECT_EQ(context.logonDatabase, u"db.school:8661"_s);
    EXPECT_EQ(context.loginName, u"zhang"_s);
    EXPECT_EQ(context.password, u"秘密pw"_s);
    EXPECT_TRUE(context.startedByLauncher);
    EXPECT_TRUE(wantsSignIn(entries));
}

TEST(ParameterFile, RenamedFileYieldsNothingButIsDeleted)
{
    QTemporaryDir dir;
    const QString written = dir.path() + u"/one.auparam"_s;
    const QString renamed = dir.path() + u"/other.auparam"_s;
    writeLauncherFile(written, "User=zhang\r\nPass=00");
    ASSERT_TRUE(QFile::rename(written, renamed));

    SignInContext context;
    EXPECT_TRUE(applyLaunchParameters(ParameterFile::take(renamed), context).isEmpty());
    EXPECT_TRUE(context.loginName.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(renamed));
}

TEST(ParameterFile, WrittenFileIsPrivateAndRoundTrips)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/lectern.auparam"_s;
    ParameterFile::write(path, {{u"SID"_s, {}}, {u"User"_s, u"李老师"_s}});
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(Unscramble(file.readAll(), TextKey("LECTERN.AUPARAM")), Gbk::encode(u"SID=\r\nUser=李老师"_s))
        << "no line end after the last line";
    file.close();
    EXPECT_EQ(ParameterFile::value(ParameterFile::take(path), u"user"_s), u"李老师"_s);
}

TEST(Restart, HandsOverTheSignInThroughTheDefaultFile)
{
    SignInContext context;
    context.sessionId = u"s-9"_s;
    context.webServer = u"http://w"_s;
    context.logonDatabase = u"db"_s;
    context.loginName = u"wang"_s;
    context.password = u"pw"_s;

    const ParameterFile::Entries entries = Restart::parameters(context, false);
    QStringList names;
    for (const auto &entry : entries)
        names.append(entry.first);
    EXPECT_EQ(names, (QStringList{u"SID"_s, u"WebServer"_s, u"Server"_s, u"User"_s, u"Pass"_s}));
    EXPECT_TRUE(ParameterFile::value(entries, u"SID"_s).isEmpty());
    EXPECT_EQ(ParameterFile::value(Restart::parameters(context, true), u"SID"_s), u"s-9"_s);
    EXPECT_EQ(ParameterFile::unscramblePassword(ParameterFile::value(entries, u"Pass"_s)), u"pw"_s);

    QTemporaryDir dir;
    const ProgramPaths paths(dir.path() + u"/lectern"_s, dir.path());
    EXPECT_EQ(Restart::arguments(paths, Restart::Normal), QStringList{u"parfile=lectern.auparam"_s});
    EXPECT_EQ(Restart::arguments(paths, Restart::ClassMode),
              (QStringList{u"parfile=lectern.auparam"_s, u"classmode"_s}));
}
