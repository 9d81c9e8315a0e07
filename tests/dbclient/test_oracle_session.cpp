#include "core/cipher/scrambler.h"
#include "core/gbk.h"
#include "dbclient/fake_socks_proxy.h"
#include "dbclient/oracle_lob.h"
#include "dbclient/oracle_query.h"
#include "dbclient/session_fixture.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTcpServer>

#include <semaphore>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

QHash<QString, QString> fieldsOf(const QString &command)
{
    QHash<QString, QString> fields;
    static const QRegularExpression field(u"\\[(\\w+)=([^\\]]*)\\]"_s);
    for (const QRegularExpressionMatch &match : field.globalMatch(command))
        fields.insert(match.captured(1), match.captured(2));
    return fields;
}

WireResponse result(const QList<WireColumn> &columns, const QList<WireRow> &rows, qint64 cursor)
{
    WireResponse response;
    response.kind = WireResponse::Kind::Result;
    response.columns = columns;
    response.rows = rows;
    response.handle = cursor;
    response.endOfRows = cursor == 0;
    return response;
}

WireResponse ok()
{
    return WireResponse{};
}

} // namespace

TEST_F(SessionTest, LogonProvesTheClientAndSendsScrambledCredentials)
{
    const QString user = u"张老师"_s;
    const QString password = u"pa55词"_s;
    session.setLogonUsername(user);
    session.setLogonPassword(password);
    QStringList hooks;
    session.setBeforeLogon([&](TOracleSession &s) { hooks.append(s.connected() ? u"before:on"_s : u"before:off"_s); });
    session.setAfterLogon([&](TOracleSession &s) { hooks.append(s.connected() ? u"after:on"_s : u"after:off"_s); });

    session.LogOn();

    EXPECT_TRUE(session.connected());
    EXPECT_EQ(session.sessionAnswer(), FakeMiddleware::kAudsid);
    EXPECT_EQ(session.serverVersion(), u"5.2.0"_s);
    EXPECT_EQ(hooks, (QStringList{u"before:off"_s, u"after:on"_s}));

    const QList<QString> commands = server.commands();
    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands[0], u"[SESSION_CLIETLOGIN_KEY]"_s);
    ASSERT_TRUE(commands[1].startsWith(u"[SESSION_LOGON][USERNAME="_s));
    const QHash<QString, QString> fields = fieldsOf(commands[1]);
    const CipherKeys &keys = cipherKeys();
    const QByteArray gbkUser = Gbk::encode(user);
    EXPECT_EQ(Gbk::decode(Unscramble(fields[u"USERNAME"_s].toLatin1(), keys.sessionUserNameKey, keys.sessionPair)), user);
    EXPECT_EQ(Gbk::decode(Unscramble(fields[u"PASSWORD"_s].toLatin1(), TextKey(gbkUser), keys.sessionPair)), password);
    EXPECT_NE(fields[u"PASSWORD"_s], Gbk::decode(Gbk::encode(password).toHex())) << "the password never travels plain";
    EXPECT_EQ(fields[u"MACHINENAME"_s], QSysInfo::machineHostName());
    EXPECT_EQ(fields[u"APPNAME"_s], QCoreApplication::applicationFilePath());
    EXPECT_EQ(fields[u"DOAVER"_s], u"5.44"_s);
    EXPECT_EQ(fields[u"CLIENTTYPEVERIFY"_s], FakeMiddleware::expectedVerification());
}

TEST_F(SessionTest, ServerVersionBelowFiveOneIsRefused)
{
    struct Case
    {
        QString version;
        bool accepted;
    };
    const Case cases[] = {
        {u"5.0.9"_s, false}, {QString(), false}, {u"abc"_s, false}, {u"5.1"_s, true}, {u"6.02"_s, true}, {u"10.1"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        server.setServerVersion(c.version);
        const QString error = errorText([&] { session.LogOn(); });
        EXPECT_EQ(error, c.accepted ? QString() : u"对不起，程序版本太低无法连接。"_s);
        EXPECT_EQ(session.connected(), c.accepted);
        EXPECT_EQ(session.connection().isConnected(), c.accepted);
    }
}

TEST_F(SessionTest, RequestsFailWithTheStateTheyMeet)
{
    EXPECT_EQ(errorText([&] { session.Commit(); }), u"Session disconnected"_s);

    TDoaRemoteConnect bare;
    WireRequest request;
    request.text = u"[SESSION_KEEPTRACE][GUID=x]"_s;
    EXPECT_EQ(errorText([&] { bare.request(request); }), u"Tranport undefined"_s);
    bare.setAddress(LogonAddress::parse(u"127.0.0.1:%1"_s.arg(server.port())));
    EXPECT_EQ(errorText([&] { bare.request(request); }), u"Transport disconnected."_s);
    bare.open();
    EXPECT_EQ(errorText([&] { bare.request(request); }), u"Session disconnected"_s) << "the server's own answer";
}

TEST_F(SessionTest, SessionCommandsCarryTheAudsid)
{
    session.LogOn();
    session.Savepoint(u"before_save"_s);
    session.RollbackToSavepoint(u"before_save"_s);
    EXPECT_FALSE(session.InTransaction());
    session.Commit();
    session.Rollback();
    session.LogOff();
    EXPECT_FALSE(session.connected());
    const QList<QString> commands = server.commands().mid(2);
    EXPECT_EQ(commands, (QList<QString>{
                            u"[SESSION_SAVEPOINT][AUDSID=4711][POINTNAME=before_save]"_s,
                            u"[SESSION_ROLLBACKTOSAVEPOINT][AUDSID=4711][POINTNAME=before_save]"_s,
                            u"[SESSION_IS_INTRANS][AUDSID=4711]"_s,
                            u"[SESSION_COMMIT][AUDSID=4711]"_s,
                            u"[SESSION_ROLLBACK][AUDSID=4711]"_s,
                            u"[SESSION_LOGOFF][AUDSID=4711]"_s,
                        }));
}

TEST_F(SessionTest, DatabaseErrorsArriveUnchanged)
{
    const QString busy = u"ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"_s;
    server.setScript([&](const WireRequest &) { return WireResponse::error(busy); });
    auto query = session.NewQuery(true);
    query->SetSQL(u"lock_question"_s);
    EXPECT_EQ(errorText([&] { query->Execute(); }), busy);
    EXPECT_TRUE(session.connected());
}

TEST_F(SessionTest, DropDuringARequestIsConnectionLostUntilReconnected)
{
    server.setScript([](const WireRequest &) -> std::optional<WireResponse> { return std::nullopt; });
    session.LogOn();
    EXPECT_EQ(session.CheckConnection(true), TOracleSession::kConnectionAlive);

    auto query = session.NewQuery(false);
    query->SetSQL(u"anything"_s);
    EXPECT_EQ(errorText([&] { query->Execute(); }), u"Connection lost."_s);
    EXPECT_FALSE(session.connected());
    EXPECT_FALSE(session.connection().isConnected());

    EXPECT_EQ(session.CheckConnection(false), TOracleSession::kConnectionLost);
    EXPECT_FALSE(session.connected());
    EXPECT_EQ(session.CheckConnection(true), TOracleSession::kConnectionRestored);
    EXPECT_TRUE(session.connected());
    EXPECT_EQ(logonCount(), 2);
    session.Commit();
}

TEST_F(SessionTest, ServerClosingAnIdleConnectionIsNoticed)
{
    session.LogOn();
    server.dropConnections();
    EXPECT_TRUE(eventually([&] { return !session.connected(); }));
    EXPECT_EQ(errorText([&] { session.Commit(); }), u"Transport disconnected."_s);
    EXPECT_EQ(session.CheckConnection(true), TOracleSession::kConnectionRestored);
    session.Commit();
}

TEST_F(SessionTest, QueryReadsRowsInBatchesAndOutputs)
{
    const QList<WireColumn> columns{{u"ID"_s, WireType::Integer}, {u"Name"_s, WireType::String}};
    QList<WireRow> all;
    for (int i = 1; i <= 5; ++i)
        all.append({WireValue::integer(i), WireValue::string(u"第%1题"_s.arg(i))});
    qsizetype sent = 0;
    constexpr qint64 kCursor = 9;
    server.setScript([&](const WireRequest &request) -> std::optional<WireResponse> {
        if (request.kind == WireRequest::Kind::Execute) {
            sent = qMin<qsizetype>(request.prefetchRows, all.size());
            WireResponse response = result(columns, all.mid(0, sent), kCursor);
            response.outputs = {{u"res_id"_s, WireType::Integer, WireBind::Direction::Out, false, {WireValue::integer(42)}}};
            return response;
        }
        if (request.kind == WireRequest::Kind::Fetch && request.handle == kCursor) {
            WireResponse response;
            response.kind = WireResponse::Kind::Rows;
            response.rows = all.mid(sent, request.prefetchRows);
            sent += response.rows.size();
            response.endOfRows = sent == all.size();
            return response;
        }
        return ok();
    });

    auto query = session.NewQuery(true);
    query->setFetchRows(2);
    query->SetSQL(u"sheet_questions"_s);
    query->DeclareVariable(u"sheetid"_s, WireType::Integer);
    query->DeclareVariable(u"RES_ID"_s, WireType::Integer);
    query->SetVariable(u"SHEETID"_s, WireValue::string(u"7"_s));
    query->Execute();

    EXPECT_EQ(query->GetVariable(u"res_id"_s).toInteger(), 42);
    EXPECT_EQ(query->FieldCount(), 2);
    EXPECT_EQ(query->FieldIndex(u"name"_s), 1);
    EXPECT_EQ(query->FieldIndex(u"missing"_s), -1);
    EXPECT_EQ(errorText([&] { query->Field(u"missing"_s); }), u"字段\"missing\"不存在"_s);
    QStringList names;
    for (; !query->Eof(); query->Next())
        names.append(query->Field(u"NAME"_s).toString() + u'#' + query->Field(0).toString());
    EXPECT_EQ(names, (QStringList{u"第1题#1"_s, u"第2题#2"_s, u"第3题#3"_s, u"第4题#4"_s, u"第5题#5"_s}));
    EXPECT_TRUE(query->Field(u"id"_s).isNull());

    const QList<WireRequest> requests = server.requests();
    const WireRequest &execute = requests[2];
    EXPECT_EQ(execute.text, u"sheet_questions"_s);
    EXPECT_EQ(execute.prefetchRows, 2);
    ASSERT_EQ(execute.binds.size(), 2);
    EXPECT_EQ(execute.binds[0].name, u"sheetid"_s);
    EXPECT_EQ(execute.binds[0].values, QList<WireValue>{WireValue::integer(7)});
    EXPECT_EQ(execute.binds[1].values, QList<WireValue>{WireValue::null(WireType::Integer)});
    int fetches = 0;
    for (const WireRequest &request : requests)
        fetches += request.kind == WireRequest::Kind::Fetch ? 1 : 0;
    EXPECT_EQ(fetches, 2);
    query.reset();
    EXPECT_NE(server.requests().last().kind, WireRequest::Kind::CloseCursor) << "the server ended the cursor itself";
}

TEST_F(SessionTest, ArrayBindsAndEarlyCloseOfTheCursor)
{
    server.setScript([&](const WireRequest &request) -> std::optional<WireResponse> {
        if (request.kind != WireRequest::Kind::Execute)
            return ok();
        WireResponse response = result({{u"x"_s, WireType::Float}}, {{WireValue::number(1.5)}}, 33);
        response.outputs = {{u"res_id"_s, WireType::Integer, WireBind::Direction::Out, true,
                             {WireValue::integer(10), WireValue::integer(11)}}};
        return response;
    });
    auto query = session.NewQuery(true);
    query->SetSQL(u"answer_batch"_s);
    query->DeclareVariable(u"res_id"_s, WireType::Integer);
    query->DeclareVariable(u"score"_s, WireType::Float);
    query->SetVariable(u"score"_s, QList<WireValue>{WireValue::integer(3), WireValue::null(WireType::Float)});
    query->Execute();
    EXPECT_TRUE(query->VariableIsArray(u"res_id"_s));
    EXPECT_EQ(query->GetVariableArray(u"res_id"_s), (QList<WireValue>{WireValue::integer(10), WireValue::integer(11)}));
    EXPECT_EQ(query->Field(u"X"_s).toFloat(), 1.5);

    const WireBind sent = server.requests().last().binds[1];
    EXPECT_TRUE(sent.isArray);
    EXPECT_EQ(sent.values, (QList<WireValue>{WireValue::number(3.0), WireValue::null(WireType::Float)}));
    EXPECT_EQ(errorText([&] { query->SetVariable(u"nosuch"_s, WireValue::integer(1)); }), u"变量\"nosuch\"未声明"_s);

    query.reset();
    const WireRequest close = server.requests().last();
    EXPECT_EQ(close.kind, WireRequest::Kind::CloseCursor);
    EXPECT_EQ(close.handle, 33);
}

TEST_F(SessionTest, LargeObjectsAreWrittenAndReadInPieces)
{
    QByteArray stored;
    const QByteArray big = QByteArray(OracleLob::kReadPieceBytes + 1000, 'b') + "end";
    server.setScript([&](const WireRequest &request) -> std::optional<WireResponse> {
        WireResponse response;
        switch (request.kind) {
        case WireRequest::Kind::LobCreate:
            response.kind = WireResponse::Kind::Lob;
            response.handle = 5;
            break;
        case WireRequest::Kind::LobWrite:
            stored += request.data;
            break;
        case WireRequest::Kind::LobRead:
            response.kind = WireResponse::Kind::Data;
            response.data = (request.handle == 5 ? stored : big).mid(request.offset, request.count);
            break;
        default:
            break;
        }
        return response;
    });
    session.LogOn();

    OracleLob clob = OracleLob::createTemporary(session, WireType::Clob);
    clob.append("abc");
    clob.append(u"题"_s.toUtf8());
    EXPECT_EQ(clob.size(), 6);
    EXPECT_EQ(clob.value(), WireValue::lob(WireType::Clob, 5, 6));
    EXPECT_EQ(clob.readAll(), u"abc题"_s.toUtf8());
    clob.free();
    EXPECT_EQ(server.requests().last().kind, WireRequest::Kind::LobFree);

    const OracleLob column(session, WireValue::lob(WireType::Blob, 8, big.size()));
    EXPECT_EQ(column.readAll(), big);
    QList<qint64> offsets;
    for (const WireRequest &request : server.requests()) {
        if (request.kind == WireRequest::Kind::LobRead && request.handle == 8)
            offsets.append(request.offset);
    }
    EXPECT_EQ(offsets, (QList<qint64>{0, OracleLob::kReadPieceBytes}));

    const OracleLob inline_(session, WireValue::blob("inline"));
    EXPECT_EQ(inline_.read(2, 3), QByteArray("lin"));
    EXPECT_EQ(inline_.size(), 6);
}

TEST_F(SessionTest, HttpTransportCarriesTheSessionToken)
{
    session.setLogonDatabase(u"http://127.0.0.1:%1/scripts/jzisaproxy.dll"_s.arg(server.port()));
    session.LogOn();
    session.Commit();
    EXPECT_EQ(server.sessionTokensSent(), (QList<QByteArray>{"", "token-1", "token-1"}));

    server.setScript([](const WireRequest &) -> std::optional<WireResponse> { return std::nullopt; });
    auto query = session.NewQuery(true);
    query->SetSQL(u"anything"_s);
    EXPECT_TRUE(errorText([&] { query->Execute(); }).startsWith(u"Connection lost."_s));
    EXPECT_FALSE(session.connected());
    session.Commit();
    EXPECT_TRUE(session.connected()) << "HTTP reconnects by itself";
    EXPECT_EQ(server.sessionTokensSent().last(), QByteArray("token-1"));

    server.forgetSessions();
    EXPECT_EQ(errorText([&] { session.Commit(); }), u"State lost."_s);
    EXPECT_EQ(session.CheckConnection(true), TOracleSession::kConnectionRestored);
    session.Commit();
    EXPECT_EQ(server.sessionTokensSent().last(), QByteArray("token-2"));
}

TEST_F(SessionTest, TcpFallsBackThroughThePortRange)
{
    QTcpServer probe;
    if (server.port() == 65535 || !probe.listen(QHostAddress::LocalHost, server.port() + 1))
        GTEST_SKIP() << "the port above the fake middleware is taken";
    probe.close();

    QList<int> asked;
    session.connection().setRandomSource([&](int maxInclusive) {
        asked.append(maxInclusive);
        return 1;
    });
    session.setLogonDatabase(u"127.0.0.1:%1+1"_s.arg(server.port()));
    session.LogOn();
    EXPECT_TRUE(session.connected());
    EXPECT_EQ(asked, QList<int>{1});

    session.setLogonDatabase(u"127.0.0.1:%1"_s.arg(server.port() + 1));
    EXPECT_TRUE(errorText([&] { session.LogOn(); }).startsWith(u"Cannot connect to 127.0.0.1:%1"_s.arg(server.port() + 1)));
    EXPECT_FALSE(session.connected());
}

TEST_F(SessionTest, WorkerHoldingTheTokenKeepsOthersOut)
{
    session.LogOn();
    std::binary_semaphore taken(0);
    std::binary_semaphore done(0);
    std::thread worker([&] {
        ASSERT_TRUE(session.AcquireToken(0));
        session.Savepoint(u"worker"_s);
        taken.release();
        done.acquire();
        session.ReleaseToken();
    });
    taken.acquire();
    EXPECT_FALSE(session.AcquireToken(10));
    done.release();
    worker.join();
    EXPECT_TRUE(session.AcquireToken(0));
    session.Commit();
    session.ReleaseToken();
}

TEST_F(SessionTest, TcpGoesThroughTheSocksProxyWithItsLogin)
{
    FakeSocksProxy proxy(u"alice"_s, u"pw"_s);
    const QString target = u"127.0.0.1:%1"_s.arg(server.port());
    session.setLogonDatabase(target + u"?proxy=alice:pw@127.0.0.1:%1"_s.arg(proxy.port()));
    session.LogOn();
    session.Commit();
    EXPECT_EQ(proxy.relayed(), QList<QString>{u"alice:pw@"_s + target});

    session.setLogonDatabase(target + u"?proxy=alice:wrong@127.0.0.1:%1"_s.arg(proxy.port()));
    EXPECT_FALSE(errorText([&] { session.LogOn(); }).isEmpty());
    EXPECT_FALSE(session.connected());
    EXPECT_EQ(logonCount(), 1);
}
