#include "core/config.h"
#include "device/httprequest.h"
#include "device/ssidinfo.h"
#include "tests/device/rawserver.h"
#include "tests/support/sandbox.h"

#include <gmock/gmock.h>

namespace {

const QByteArray bareDocument = "<response><status>0</status></response>";
const QByteArray okReply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
                           + QByteArray::number(bareDocument.size()) + "\r\n\r\n" + bareDocument;

class HttpRequestTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        // Keeps the time-limit cases short: 1 s becomes 300 ms.
        TQConfig::set(TQConfig::DeviceTimeoutScale, QStringLiteral("0.3"));
    }

    int send(RawHttpServer &server, const QString &body, QString &reply)
    {
        return TQHttpRequest().sendRequest(QStringLiteral("127.0.0.1"), QStringLiteral("/goform/TEST"), body,
                                           server.port(), 1, reply);
    }

    static QList<QByteArray> headerLines(const QByteArray &request)
    {
        return request.left(request.indexOf("\r\n\r\n")).split('\n');
    }
};

TEST_F(HttpRequestTest, EmptyBodyGoesOutAsGetWithHeadersInOrder)
{
    RawHttpServer server(okReply);
    QString reply;
    ASSERT_EQ(send(server, QString(), reply), TQHttpRequest::Success);
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray request = server.requests().first();
    EXPECT_TRUE(request.startsWith("GET /goform/TEST HTTP/1.1\r\n")) << request.constData();

    QList<QByteArray> ours;
    for (const QByteArray &line : headerLines(request))
        if (line.startsWith("Pragma") || line.startsWith("Connection") || line.startsWith("Content-"))
            ours << line.trimmed();
    EXPECT_THAT(ours, ::testing::ElementsAre("Pragma: no-cache", "Connection: Close",
                                             "Content-Type: application/x-www-form-urlencoded",
                                             "Content-Length: 0"));
    // "admin:lumbrake", the default device password.
    EXPECT_TRUE(request.contains("\r\nAuthorization: Basic YWRtaW46bHVtYnJha2U=\r\n"));
}

TEST_F(HttpRequestTest, BodyGoesOutAsPostCountingUtf8Bytes)
{
    RawHttpServer server(okReply);
    TQSsidInfo info;
    info.ssid = QStringLiteral("W_無線");
    info.password = QStringLiteral("a&b=c+d%e f~");
    info.auth = QStringLiteral("WPA2");
    info.enc = QStringLiteral("AES");
    QString reply;
    ASSERT_EQ(TQHttpRequest().connect(QStringLiteral("127.0.0.1"), info, reply), TQHttpRequest::Failed)
        << "nothing listens on the device port";

    TQConfig::set(TQConfig::DeviceHttpPort, QString::number(server.port()));
    ASSERT_EQ(TQHttpRequest().connect(QStringLiteral("127.0.0.1"), info, reply), TQHttpRequest::Success);
    const QByteArray request = server.requests().first();
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    EXPECT_TRUE(request.startsWith("POST /goform/ARVENDAL_CGI_SSID_LINKUP HTTP/1.1\r\n"));
    EXPECT_EQ(body, "ssid=W_%E7%84%A1%E7%B7%9A&password=a%26b%3Dc%2Bd%25e%20f~&auth=4&enc=2");
    EXPECT_TRUE(request.contains(QByteArray("\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n")));
}

TEST_F(HttpRequestTest, ReplyOutcomes)
{
    struct Case
    {
        const char *name;
        QByteArray reply;
        RawHttpServer::Ending ending;
        int result;
    } cases[] = {
        {"bare document without status line", bareDocument, RawHttpServer::Close, TQHttpRequest::Success},
        {"wrong credentials", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 5\r\n\r\nnope!", RawHttpServer::Close,
         TQHttpRequest::Failed},
        {"missing program", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", RawHttpServer::Close,
         TQHttpRequest::Failed},
        {"other success status", "HTTP/1.1 204 No Content\r\n\r\n", RawHttpServer::Close, TQHttpRequest::Failed},
        {"connection closed before any reply", "", RawHttpServer::Close, TQHttpRequest::Failed},
        {"time limit before any reply", "", RawHttpServer::Stall, TQHttpRequest::Failed},
        {"reply cut short", okReply.left(okReply.size() - 20), RawHttpServer::Close, TQHttpRequest::TransferError},
        {"time limit part-way", okReply.left(okReply.size() - 20), RawHttpServer::Stall,
         TQHttpRequest::TransferError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpServer server(c.reply, c.ending);
        QString reply = QStringLiteral("untouched");
        EXPECT_EQ(send(server, QString(), reply), c.result);
        EXPECT_EQ(reply, c.result == TQHttpRequest::Success ? QString::fromUtf8(c.reply) : QStringLiteral("untouched"));
    }
}

TEST_F(HttpRequestTest, HeaderBlockStaysInTheReplyText)
{
    RawHttpServer server(okReply);
    QString reply;
    ASSERT_EQ(send(server, QString(), reply), TQHttpRequest::Success);
    EXPECT_EQ(reply, QString::fromUtf8(okReply));
}

TEST_F(HttpRequestTest, ConnectionRefusedFailsWithoutReply)
{
    int port = 0;
    {
        RawHttpServer probe("");
        port = probe.port();
    }
    QString reply;
    EXPECT_EQ(TQHttpRequest().sendRequest(QStringLiteral("127.0.0.1"), QStringLiteral("/"), QString(), port, 1, reply),
              TQHttpRequest::Failed);
    EXPECT_TRUE(log.contains(QStringLiteral("http status   :0")));
}

TEST_F(HttpRequestTest, DevicePasswordComesFromSettingOrProvider)
{
    RawHttpServer server(okReply);
    QString reply;
    TQConfig::set(TQConfig::DevicePassword, QStringLiteral("other"));
    send(server, QString(), reply);
    TQHttpRequest::setDevicePasswordProvider([] { return QStringLiteral("kept"); });
    send(server, QString(), reply);
    TQHttpRequest::setDevicePasswordProvider({});
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests()[0].contains(QByteArray("Authorization: Basic " + QByteArray("admin:other").toBase64())));
    EXPECT_TRUE(server.requests()[1].contains(QByteArray("Authorization: Basic " + QByteArray("admin:kept").toBase64())));
}

TEST_F(HttpRequestTest, UpdateCheckCarriesNoCredentials)
{
    RawHttpServer server(okReply);
    QString reply;
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    ASSERT_EQ(TQHttpRequest().getVelmoraAppLatestVersion(host, QStringLiteral("/vercheck.php"),
                                                         QStringLiteral("partnum=QTM400"), reply),
              TQHttpRequest::Success);
    const QByteArray request = server.requests().first();
    EXPECT_TRUE(request.startsWith("POST /vercheck.php HTTP/1.1\r\n"));
    EXPECT_TRUE(request.endsWith("\r\n\r\npartnum=QTM400"));
    EXPECT_FALSE(request.contains("Authorization"));
}

TEST_F(HttpRequestTest, NoPassPhraseReachesTheLog)
{
    const QByteArray reply = "<response><status>0</status><ssidno><ssid>W_a</ssid>"
                             "<password>reply-phrase</password></ssidno></response>";
    RawHttpServer server(reply);
    TQConfig::set(TQConfig::DeviceHttpPort, QString::number(server.port()));
    TQSsidInfo wan, lan;
    wan.ssid = QStringLiteral("W_a");
    wan.password = QStringLiteral("abc"); // too short for the global mask; the field mask covers it
    lan.ssid = QStringLiteral("L_a");
    lan.password = QStringLiteral("lan-phrase");
    QString text;
    ASSERT_EQ(TQHttpRequest().setMultiSSID(QStringLiteral("127.0.0.1"), &wan, &lan, nullptr, text),
              TQHttpRequest::Success);
    const QString all = log.lines().join(u'\n');
    EXPECT_FALSE(all.contains(QStringLiteral("password_1=abc")));
    EXPECT_FALSE(all.contains(QStringLiteral("lan-phrase")));
    EXPECT_FALSE(all.contains(QStringLiteral("reply-phrase")));
    EXPECT_TRUE(all.contains(QStringLiteral("password_1=********&channel_1=0")));
    EXPECT_TRUE(all.contains(QStringLiteral("<password>********</password>")));
}

TEST(MultiSsidBody, GroupsInOrderAndOnlyThosePresent)
{
    TQSsidInfo wan, lan, app, unnamed;
    wan.ssid = QStringLiteral("W_n");
    wan.password = QStringLiteral("p1");
    wan.channel = 6;
    wan.auth = QStringLiteral("WPA_MIXED");
    wan.enc = QStringLiteral("TKIP + AES");
    lan.ssid = QStringLiteral("L_n");
    lan.password = QStringLiteral("p2");
    lan.auth = QStringLiteral("WEP");
    lan.enc = QStringLiteral("WEP128");
    app.ssid = QStringLiteral("V.App_n");
    struct Case
    {
        const TQSsidInfo *w, *l, *a;
        const char *body;
    } cases[] = {
        {nullptr, &lan, nullptr, "ssidno_2=L_n&password_2=p2&channel_2=0&auth_2=1&enc_2=2&format_2=0"},
        {&wan, &lan, &app,
         "ssidno_1=W_n&password_1=p1&channel_1=6&auth_1=6&enc_1=3&format_1=0&"
         "ssidno_2=L_n&password_2=p2&channel_2=0&auth_2=1&enc_2=2&format_2=0&"
         "ssidno_3=V.App_n&password_3=&channel_3=0&auth_3=0&enc_3=0&format_3=0"},
        {&unnamed, nullptr, &app, "ssidno_3=V.App_n&password_3=&channel_3=0&auth_3=0&enc_3=0&format_3=0"},
        {nullptr, &unnamed, nullptr, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TQHttpRequest::multiSsidBody(c.w, c.l, c.a).toStdString(), c.body);
}

} // namespace
