/*
 * Checks how CommandLine::parse reads the program's arguments and how ProgramPaths derives its
 * files from the program's location. One parameterized test runs a table of argument lists,
 * comparing the named parameter file, whether the parfile switch named it, class mode and the pod
 * menu flag. Further tests cover the stream format, the demo switch and --open-session requests.
 * The last test builds paths in a temporary folder and checks where the settings file is looked
 * for.
 */
#include "app/command_line.h"
#include "core/program_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// One row: the arguments, then each expected result.
struct CommandLineCase
{
    QStringList arguments;
    QString namedFile;
    bool parfileSwitch;
    bool classMode;
    bool showPodMenu;
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase>
{
};

TEST_P(CommandLineTest, Parses)
{
    const CommandLineCase &c = GetParam();
    const CommandLine line = CommandLine::parse(c.arguments);
    EXPECT_EQ(line.namedParameterFile(), c.namedFile);
    EXPECT_EQ(line.usesParfileSwitch(), c.parfileSwitch);
    EXPECT_EQ(line.classMode, c.classMode);
    EXPECT_EQ(line.showPodMenu, c.showPodMenu);
}

// The rows show parfile and classmode matched in any case, with '/', '-' or no prefix. The parfile
// value is trimmed, so " a.auparam " gives "a.auparam". show_podmenu counts only with '-', since
// the bare word leaves it off.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    testing::Values(CommandLineCase{{}, {}, false, false, false},
                    CommandLineCase{{u"/parfile=/tmp/a.tmp"_s}, u"/tmp/a.tmp"_s, true, false, false},
                    CommandLineCase{{u"parfile= a.auparam "_s}, u"a.auparam"_s, true, false, false},
                    CommandLineCase{{u"-PARFILE=b"_s, u"/classmode"_s}, u"b"_s, true, true, false},
                    CommandLineCase{{u"parfile=x"_s, u"ClassMode"_s}, u"x"_s, true, true, false},
                    // A bare first argument is the file as it stands, untrimmed.
                    CommandLineCase{{u" some file"_s}, u" some file"_s, false, false, false},
                    CommandLineCase{{u"x"_s, u"-show_podmenu"_s}, u"x"_s, false, false, true},
                    CommandLineCase{{u"x"_s, u"show_podmenu"_s}, u"x"_s, false, false, false},
                    // A switch in first place names no file.
                    CommandLineCase{{u"classmode"_s}, {}, false, true, false},
                    CommandLineCase{{u"/ClassMode"_s, u"x"_s}, {}, false, true, false},
                    CommandLineCase{{u"-show_podmenu"_s}, {}, false, false, true},
                    CommandLineCase{{u"StreamFormat=zip"_s}, {}, false, false, false}));

// The key is matched in any case, and the value is kept as given.
TEST(CommandLine, StreamFormatInAnyCase)
{
    EXPECT_EQ(CommandLine::parse({u"a"_s, u"STREAMFORMAT=zip"_s}).streamFormat, u"zip"_s);
}

// "--DEMO" sets demo without naming a file, while a bare "demo" after a file does not set it.
TEST(CommandLine, DemoSwitchNamesNoFile)
{
    const CommandLine line = CommandLine::parse({u"--DEMO"_s});
    EXPECT_TRUE(line.demo);
    EXPECT_FALSE(line.namesParameterFile());
    EXPECT_FALSE(CommandLine::parse({u"x"_s, u"demo"_s}).demo);
}

// --open-session takes a class id and a sheet id, and --kind may come before or after it. "test"
// sets test and "interactive" leaves it false. A missing id, a non-number, 0 or another kind gives
// no request.
TEST(CommandLine, OpenSessionNamesClassSheetAndKind)
{
    const struct
    {
        QStringList arguments;
        std::optional<CommandLine::SessionRequest> request;
    } cases[] = {
        {{u"--open-session"_s, u"1"_s, u"2"_s}, CommandLine::SessionRequest{1, 2, false}},
        {{u"--open-session"_s, u"3"_s, u"4"_s, u"--kind"_s, u"test"_s}, CommandLine::SessionRequest{3, 4, true}},
        {{u"--kind"_s, u"interactive"_s, u"--open-session"_s, u"3"_s, u"4"_s}, CommandLine::SessionRequest{3, 4}},
        {{u"--open-session"_s, u"1"_s}, std::nullopt},
        {{u"--open-session"_s, u"x"_s, u"2"_s}, std::nullopt},
        {{u"--open-session"_s, u"0"_s, u"2"_s}, std::nullopt},
        {{u"--open-session"_s, u"1"_s, u"2"_s, u"--kind"_s, u"quiz"_s}, std::nullopt},
        {{u"parfile=a"_s}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine line = CommandLine::parse(c.arguments);
        ASSERT_EQ(line.openSession.has_value(), c.request.has_value());
        if (c.request) {
            EXPECT_EQ(line.openSession->classId, c.request->classId);
            EXPECT_EQ(line.openSession->sheetId, c.request->sheetId);
            EXPECT_EQ(line.openSession->test, c.request->test);
        }
    }
    EXPECT_FALSE(CommandLine::parse({u"--open-session"_s, u"1"_s, u"2"_s}).namesParameterFile())
        << "the switch in first place names no parameter file";
}

// The folder keeps its trailing '/', and the log and default parameter file sit beside the program
// under its name.
TEST(ProgramPaths, FoldersAndConfPathFallback)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const ProgramPaths paths(folder + u"lectern"_s, dir.path() + u"/user"_s);
    EXPECT_EQ(paths.ProgramFolder(), folder);
    EXPECT_EQ(paths.programName(), u"lectern"_s);
    EXPECT_EQ(paths.logFile(), folder + u"lectern.log"_s);
    EXPECT_EQ(paths.defaultParameterFile(), folder + u"lectern.auparam"_s);
    // With no settings file anywhere, ConfPath points into conf/. An older file beside the program
    // is used until a conf/ file also exists.
    EXPECT_EQ(paths.ConfPath(u".ini"_s), folder + u"conf/lectern.ini"_s);

    // An older installation kept the settings beside the program.
    QFile older(folder + u"lectern.ini"_s);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.close();
    EXPECT_EQ(paths.ConfPath(u".ini"_s), folder + u"lectern.ini"_s);
    ASSERT_TRUE(QDir().mkpath(folder + u"conf"_s));
    QFile current(folder + u"conf/lectern.ini"_s);
    ASSERT_TRUE(current.open(QIODevice::WriteOnly));
    current.close();
    EXPECT_EQ(paths.ConfPath(u".ini"_s), folder + u"conf/lectern.ini"_s);

    // Relative names resolve against the program folder; Unix and drive-letter absolute paths are
    // kept as they are.
    EXPECT_EQ(paths.resolveParameterFile(u"a.auparam"_s), folder + u"a.auparam"_s);
    EXPECT_EQ(paths.resolveParameterFile(u"/tmp/a.tmp"_s), u"/tmp/a.tmp"_s);
    EXPECT_EQ(paths.resolveParameterFile(u"C:/Temp/a.tmp"_s), u"C:/Temp/a.tmp"_s);
}
