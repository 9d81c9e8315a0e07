// What is on a teacher's USB stick, for a school's technician, without opening Lectern:
//
//   lectern-datafile demo --folder DIR                       the demo teacher's data file
//   lectern-datafile dump FILE --user NAME [--password PASS] the whole content as JSON; without
//                                                            --password it is read from standard input
//   lectern-datafile check FILE                              whether the file is whole, and its backups
//   lectern-datafile sync FILE --user NAME --server ADDRESS [--password PASS]
//                                                            uploads what the file holds that the
//                                                            school's server does not, then saves it
//   lectern-datafile export FILE --user NAME [--password PASS] --activity ID --out DIR
//                                                            one activity's results and question
//                                                            statistics as CSV files in DIR
//
// Exit status: 0 done, 1 the file could not be written or read (the reason on standard
// error, e.g. "密钥验证失败" for a wrong password), 2 a wrong command line.
#include "activity_export.h"
#include "core/clock.h"
#include "core/lectern_error.h"
#include "model/signed_in_teacher.h"
#include "sync_command.h"
#include "user_data_json.h"
#include "userdata/demo_user_data.h"
#include "userdata/q8_user.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTextStream>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int writeDemo(const QString &folder)
{
    const SignedInTeacher teacher{1001, 100, u"李明华"_s};
    TQ8User user(&teacher);
    DemoUserData::Fill(user);
    user.SetFileAccess({}, DemoUserData::kPassword, true);
    user.SaveToFile(folder);
    out() << QDir::toNativeSeparators(user.DataFilePath(folder)) << '\n';
    return 0;
}

int dump(const QString &file, const QString &userName, const QString &password)
{
    TQ8User user;
    user.UserName = userName;
    user.SetFileAccess({}, password, true);
    user.ReadDataFile(file);
    out() << QJsonDocument(UserDataJson::fromUser(user)).toJson(QJsonDocument::Indented);
    return 0;
}

// Without the password only the envelope can be checked: its length against its blocks.
int check(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LecternError(u"无法读取文件："_s + path + u"（"_s + file.errorString() + u"）"_s);
    const QByteArray head = file.read(4);
    const qint64 body = file.size() - 4;
    const qint32 plain = head.size() == 4 ? qFromLittleEndian<qint32>(head.constData()) : -1;
    const bool whole = plain >= 0 && body >= 0 && body % 16 == 0 && plain <= body && body - plain < 16;
    out() << (whole ? u"文件完整：%1 字节的内容"_s.arg(plain) : u"文件已损坏或不是离线数据文件"_s) << '\n';
    const QFileInfo info(path);
    const QStringList backups = info.dir().entryList(
        {info.completeBaseName() + u".bak"_s, info.completeBaseName() + u"_*.sav"_s,
         info.completeBaseName() + u"_*.sbk"_s},
        QDir::Files, QDir::Name);
    out() << (backups.isEmpty() ? u"没有备份"_s : u"备份：%1"_s.arg(backups.join(u"、"_s))) << '\n';
    return whole ? 0 : 1;
}

int sync(const QString &file, const QString &userName, const QString &password, const QString &server)
{
    syncDataFile(file, userName, password, server, out());
    return 0;
}

// The password from the option, else the first line of standard input (so that it does not
// show in the process list).
QString passwordFrom(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    return parser.isSet(option) ? parser.value(option) : QTextStream(stdin).readLine();
}

int exportActivity(const QString &file, const QString &userName, const QString &password, const QString &activity,
                   const QString &folder)
{
    TQ8User user;
    user.UserName = userName;
    user.SetFileAccess({}, password, true);
    user.ReadDataFile(file);
    for (const QString &path : ActivityExport::write(user, activity, folder))
        out() << QDir::toNativeSeparators(path) << '\n';
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    SystemClock::keepLocalTimeZone();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Teachers' offline data files: demo, dump, check, sync, export."_s);
    parser.addHelpOption();
    parser.addPositionalArgument(u"command"_s, u"demo | dump | check | sync | export"_s);
    parser.addPositionalArgument(u"file"_s, u"The data file (dump, check, sync, export)."_s);
    const QCommandLineOption folder(u"folder"_s, u"Install folder whose data folder receives the file (demo)."_s,
                                    u"folder"_s);
    const QCommandLineOption user(u"user"_s, u"The teacher's login name (dump, sync, export)."_s, u"name"_s);
    const QCommandLineOption password(u"password"_s, u"The teacher's password (dump, sync, export)."_s,
                                      u"password"_s);
    const QCommandLineOption server(u"server"_s, u"The school server's address (sync)."_s, u"address"_s);
    const QCommandLineOption activity(u"activity"_s, u"The activity's id, or its GUID before upload (export)."_s,
                                      u"id"_s);
    const QCommandLineOption outFolder(u"out"_s, u"Folder that receives the CSV files (export)."_s, u"folder"_s);
    parser.addOptions({folder, user, password, server, activity, outFolder});
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    const QString command = arguments.value(0);
    try {
        if (command == u"demo"_s && parser.isSet(folder))
            return writeDemo(parser.value(folder));
        if (command == u"dump"_s && arguments.size() == 2 && parser.isSet(user))
            return dump(arguments[1], parser.value(user), passwordFrom(parser, password));
        if (command == u"export"_s && arguments.size() == 2 && parser.isSet(user) && parser.isSet(activity)
            && parser.isSet(outFolder))
            return exportActivity(arguments[1], parser.value(user), passwordFrom(parser, password),
                                  parser.value(activity), parser.value(outFolder));
        if (command == u"check"_s && arguments.size() == 2)
            return check(arguments[1]);
        if (command == u"sync"_s && arguments.size() == 2 && parser.isSet(user) && parser.isSet(server))
            return sync(arguments[1], parser.value(user), passwordFrom(parser, password), parser.value(server));
    } catch (const LecternError &error) {
        err() << error.text() << '\n';
        return 1;
    }
    err() << parser.helpText();
    return 2;
}
