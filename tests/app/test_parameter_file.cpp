/*
 * Tests the hand-over parameter file, a scrambled text of Name=Value lines whose key comes from
 * the upper-cased file name. ParameterFile::take reads such a file and decides whether to delete
 * it, applyLaunchParameters copies its entries into a SignInContext, and ParameterFile::write
 * produces one. Restart builds the entries and command-line arguments for a restarted program from
 * a context. Files are written with a helper of the test's own, so reading is checked apart from
 * ParameterFile::write. The cases cover which files are deleted, which are refused unread, the
 * written file's permissions and exact bytes, and what a restart hands over.
 */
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

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Writes a parameter file the way the launcher does, independently of ParameterFile::write.
void writeLauncherFile(const QString &path, const QByteArray &plain)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The key is taken from the name the file is written under, so a file renamed afterwards
    // unscrambles to garbage; the deletion test relies on this.
    file.write(Scramble(plain, TextKey(QFileInfo(path).fileName().toUpper().toLatin1())));
}

} // namespace

TEST(ParameterFile, LauncherFileIsReadAppliedInOrderAndDeleted)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/a.tmp"_s;
    // The password is GBK-encoded and scrambled with its own numeric key before the whole file is
    // scrambled again, yet the context ends up holding it in plain text.
    const QByteArray pass = Scramble(Gbk::encode(u"秘密pw"_s), 31415);
    // Lines end in CRLF, and the last line has no line end, as ParameterFile::write also produces.
    writeLauncherFile(path, "SID=s-1\r\nWebServer=http://portal.school\r\nIEHwnd=77\r\nIsapiServer=\r\n"
                            "Server=db.school:8661\r\nUser=zhang\r\nPass=" + pass);

    // No hand-over folders are given, yet the file is deleted because it names known entries.
    const ParameterFile::Entries entries = ParameterFile::take(path, {}).value();
    EXPECT_FALSE(QFileInfo::exists(path));

    SignInContext context;
    context.isapiServer = u"kept"_s;
    // The returned names keep the file's order and leave out IEHwnd, the empty IsapiServer and
    // Pass, although Pass still sets the password below.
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

// A file that names a known entry is a hand-over file wherever it lies; one without is
// deleted only from the hand-over folders, so that a document named by mistake stays.
TEST(ParameterFile, DeletedWhenItNamesAnEntryOrLiesInAHandOverFolder)
{
    QTemporaryDir handOver;
    QTemporaryDir elsewhere;
    struct Case
    {
        QString folder;
        QByteArray plain;
        bool renamed; // written under another name, the text unscrambles to garbage
        bool deleted;
    };
    // Renamed files hold valid text under the wrong key. In the hand-over folder such a file is
    // deleted anyway. Elsewhere only the file that names a known entry (IEHwnd) is deleted, and
    // the garbled file and the plain document stay.
    const Case cases[] = {
        {handOver.path(), "User=zhang\r\nPass=00", true, true},
        {elsewhere.path(), "IEHwnd=77", false, true},
        {elsewhere.path(), "User=zhang\r\nPass=00", true, false},
        {elsewhere.path(), "a document", false, false},
    };
    for (const Case &c : cases) {
        const QString written = c.folder + u"/one.auparam"_s;
        const QString path = c.renamed ? c.folder + u"/other.auparam"_s : written;
        writeLauncherFile(written, c.plain);
        if (c.renamed) {
            ASSERT_TRUE(QFile::rename(written, path));
        }
        // Every case here yields entries, possibly none; only whether the file is deleted differs.
        const std::optional<ParameterFile::Entries> entries = ParameterFile::take(path, {handOver.path()});
        ASSERT_TRUE(entries.has_value());
        EXPECT_TRUE(!c.renamed || ParameterFile::value(*entries, u"User"_s).isEmpty())
            << "a renamed file yields nothing";
        EXPECT_EQ(QFileInfo::exists(path), !c.deleted) << c.plain.constData() << " in " << c.folder.toStdString();
        // Removes whatever is left, so the next case starts without the file.
        QFile::remove(path);
    }
}

// A pipe or a device would block the start or fill the memory; a large file is a document.
TEST(ParameterFile, OnlyASmallRegularFileIsReadAndNothingElseIsDeleted)
{
    QTemporaryDir dir;
    const QString pipe = dir.path() + u"/pipe.auparam"_s;
    // mkfifo makes a named pipe, which a plain read would block on.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString large = dir.path() + u"/lectern.auparam"_s;
    // The padding alone is kMaxFileBytes, so with its header the file is larger than the limit.
    writeLauncherFile(large, "User=zhang\r\nPad=" + QByteArray(ParameterFile::kMaxFileBytes, 'x'));

    // Each path lies in or is a hand-over folder, or is a device, yet take returns nothing and
    // deletes none of them.
    for (const QString &path : {pipe, large, dir.path(), u"/dev/zero"_s}) {
        EXPECT_FALSE(ParameterFile::take(path, {dir.path()}).has_value()) << path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
}

TEST(ParameterFile, WrittenFileIsPrivateAndRoundTrips)
{
    QTemporaryDir dir;
    const QString path = dir.path() + u"/lectern.auparam"_s;
    ParameterFile::write(path, {{u"SID"_s, {}}, {u"User"_s, u"李老师"_s}});
    // The user bits mirror the owner bits for the file's own user, so they are masked out; what
    // remains must be exactly owner read and write, with no group or other bits.
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The key comes from the upper-cased file name, and an empty value is written as a bare
    // "SID=".
    EXPECT_EQ(Unscramble(file.readAll(), TextKey("LECTERN.AUPARAM")), Gbk::encode(u"SID=\r\nUser=李老师"_s))
        << "no line end after the last line";
    file.close();
    // Looking up "user" in lower case finds User, so entry names match without regard to case.
    EXPECT_EQ(ParameterFile::value(ParameterFile::take(path, {}).value(), u"user"_s), u"李老师"_s);
}

TEST(Restart, HandsOverTheSignInThroughTheDefaultFile)
{
    SignInContext context;
    context.sessionId = u"s-9"_s;
    context.webServer = u"http://w"_s;
    context.logonDatabase = u"db"_s;
    context.loginName = u"wang"_s;
    context.password = u"pw"_s;

    // With false, the SID entry is still written but left empty; with true it carries the session
    // id.
    const ParameterFile::Entries entries = Restart::parameters(context, false);
    QStringList names;
    for (const auto &entry : entries)
        names.append(entry.first);
    EXPECT_EQ(names, (QStringList{u"SID"_s, u"WebServer"_s, u"Server"_s, u"User"_s, u"Pass"_s}));
    EXPECT_TRUE(ParameterFile::value(entries, u"SID"_s).isEmpty());
    EXPECT_EQ(ParameterFile::value(Restart::parameters(context, true), u"SID"_s), u"s-9"_s);
    // Pass is stored scrambled, and unscramblePassword turns it back into the plain text.
    EXPECT_EQ(ParameterFile::unscramblePassword(ParameterFile::value(entries, u"Pass"_s)), u"pw"_s);

    QTemporaryDir dir;
    const ProgramPaths paths(dir.path() + u"/lectern"_s, dir.path());
    // The file is named by its bare name, and class mode adds one more argument.
    EXPECT_EQ(Restart::arguments(paths, Restart::Normal), QStringList{u"parfile=lectern.auparam"_s});
    EXPECT_EQ(Restart::arguments(paths, Restart::ClassMode),
              (QStringList{u"parfile=lectern.auparam"_s, u"classmode"_s}));
}
