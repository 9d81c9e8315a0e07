/*
 * Starts the server. It parses the command line, then loads the config, cipher keys, log and
 * statement catalogue. It checks that the database can take the configured sessions, opens the
 * ports, writes the optional port file and runs the event loop until a termination signal stops
 * the server. Each setup failure is logged and printed to stderr: an unreachable database exits
 * with 3, any other setup problem with 2. On stop, the server ends all sessions, and its stopped
 * signal quits the application.
 */
#include "core/cipher_settings.h"
#include "core/text_ini_file.h"
#include "platform/termination_signals.h"
#include "server/catalogue_folder.h"
#include "server/database/pg_connection.h"
#include "server/lectern_server.h"
#include "server/server_config.h"
#include "server/server_log.h"
#include "server/session/client_session.h"
#include "wire/statement_catalogue.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kBadSetup = 2;
constexpr int kNoDatabase = 3;

int fail(ServerLog &log, const QString &message, int exitCode)
{
    log.write(u"not started: "_s + message);
    std::fprintf(stderr, "lectern-server: %s\n", message.toLocal8Bit().constData());
    return exitCode;
}

bool writePortFile(const QString &fileName, const QStringList &lines)
{
    QSaveFile file(fileName);
    // Every line ends in a newline, so tcp=N and http=N become two terminated lines.
    const QByteArray text = (lines.join(u'\n') + u'\n').toUtf8();
    // QSaveFile replaces the target only on commit, so a reader never sees a half-written file. A
    // short write fails before the commit.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

// Every logged-on session holds a connection, and the server two of its own (logon checks,
// statements in transactions of their own): the cluster must allow them all.
bool fitsDatabase(PgConnection &database, const ServerConfig &config, QString *error)
{
    constexpr int kServerConnections = 2;
    // Asks for the connections left after the reserved superuser slots.
    const PgResult result = database.run(PgCommand{
        "select current_setting('max_connections')::int - current_setting('superuser_reserved_connections')::int",
        {}});
    if (!PgConnection::succeeded(result.get())) {
        *error = u"cannot read the database's max_connections"_s;
        return false;
    }
    // Reads row 0, column 0. Text that does not parse gives 0, which fails the check for any
    // non-negative maxSessions.
    const int available = QByteArray(PQgetvalue(result.get(), 0, 0)).toInt();
    // Example: max_connections 100 with 3 reserved leaves 97. A maxSessions of 96 needs 98 and is
    // refused; 95 fits.
    if (config.maxSessions + kServerConnections > available) {
        *error = u"[server] max_sessions is %1, but the database takes only %2 connections (max_connections less "
                 "superuser_reserved_connections), of which the server needs %3 for itself"_s.arg(config.maxSessions)
                     .arg(available)
                     .arg(kServerConnections);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's own event dispatcher wakes a session's thread less often per request than the GLib one.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"lectern-server"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Lectern's database middleware in front of PostgreSQL."_s);
    parser.addHelpOption();
    const QCommandLineOption configOption(u"config"_s, u"The server's ini file."_s, u"file"_s);
    const QCommandLineOption portFileOption(u"port-file"_s, u"Where to write the bound ports once listening."_s,
                                            u"file"_s);
    parser.addOptions({configOption, portFileOption});
    // Exits by itself on --help or on unknown options.
    parser.process(app);

    // Created before the config is read, so every later failure goes through fail; with no log
    // file opened it is never opened.
    ServerLog log;
    if (!parser.isSet(configOption))
        return fail(log, u"--config <file> is required"_s, kBadSetup);
    const ServerConfig::Loaded loaded = ServerConfig::load(parser.value(configOption));
    if (!loaded.config)
        return fail(log, loaded.error, kBadSetup);
    const ServerConfig &config = *loaded.config;
    // The session keys of the logon must be the clients': read from the same [Cipher] section.
    TextIniFile cipherSection(parser.value(configOption));
    LoadCipherKeySettings(cipherSection);
    QString error;
    if (!config.logFile.isEmpty() && !log.open(config.logFile, &error))
        return fail(log, u"cannot open the log "_s + config.logFile + u": "_s + error, kBadSetup);

    StatementCatalogue ownCatalogue;
    if (!config.cataloguePath.isEmpty()) {
        const QStringList problems = loadCatalogueFolder(config.cataloguePath, ownCatalogue);
        if (!problems.isEmpty())
            return fail(log, u"catalogue: "_s + problems.join(u"; "_s), kBadSetup);
    }
    // catalogue refers either to ownCatalogue or to the built-in one. Both outlive server, whose
    // session settings keep a pointer to it.
    const StatementCatalogue &catalogue = config.cataloguePath.isEmpty() ? StatementCatalogue::builtIn() : ownCatalogue;
    if (!catalogue.find(ClientSession::kLogonStatement))
        return fail(log, u"the catalogue has no "_s + ClientSession::kLogonStatement + u" statement"_s, kBadSetup);

    // This connection serves only the capacity check and is closed before the server opens
    // connections of its own.
    std::unique_ptr<PgConnection> database = PgConnection::open(config.connection, &error);
    if (!database)
        return fail(log, u"cannot reach the database: "_s + error, kNoDatabase);
    if (!fitsDatabase(*database, config, &error))
        return fail(log, error, kBadSetup);
    database.reset();

    LecternServer server(config, catalogue, log);
    if (!server.listen(&error))
        return fail(log, error, kBadSetup);
    // Written after listen, so the file holds the ports that were actually bound.
    if (parser.isSet(portFileOption) && !writePortFile(parser.value(portFileOption), server.portLines()))
        return fail(log, u"cannot write the port file "_s + parser.value(portFileOption), kBadSetup);
    log.write(u"lectern-server %1 started with %2 statements: %3"_s.arg(config.version)
                  .arg(catalogue.statements().size())
                  .arg(server.portLines().join(u' ')));

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &server, [&](int signalNumber) {
        log.write(u"signal %1 received"_s.arg(signalNumber));
        // stop only begins the shutdown; the loop keeps running until stopped() quits it.
        server.stop();
    });
    QObject::connect(&server, &LecternServer::stopped, &app, &QCoreApplication::quit);
    // server, log and the catalogue are locals, so they outlive the loop.
    const int status = QCoreApplication::exec();
    log.write(u"lectern-server stopped"_s);
    return status;
}
