// The device emulator, started as its own process and spoken to over real
// HTTP on loopback with a plain socket, the way the device's clients meet it.

#include "tests/support/sandbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Handed to the emulator with --password and used again in the credentials http() sends by
// default, so the two sides agree.
const QByteArray password = "sim-secret";

// What came back over one connection, kept raw as well as split, so that tests can also judge
// replies that are not proper HTTP. A connection that failed and one closed without a byte look
// the same: status 0 and everything empty.
struct Reply
{
    int status = 0;     // 0: no status line
    // Status line and headers, without the empty line that ends them.
    QByteArray head;
    // What follows the empty line, or all of raw when the reply has no HTTP head.
    QByteArray body;
    QByteArray raw;
    // The length the header promised, -1 when there was none. Compared with body.size() it shows a
    // reply that was cut short.
    qsizetype contentLength = -1;
};

// Every text of the elements of that name, in document order; sets
// *wellFormed when given.
QStringList texts(const QByteArray &xml, const QString &name, bool *wellFormed = nullptr)
{
    QStringList found;
    QXmlStreamReader reader(xml);
    // The loop goes on to the end even after a match, since an error may come late in the
    // document. An error also makes atEnd() true, so broken input cannot keep it running.
    while (!reader.atEnd()) {
        // readElementText() moves past the closing tag, so an element of the same name nested
        // inside a match adds to that match's text and gets no entry of its own.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            found << reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    if (wellFormed)
        *wellFormed = !reader.hasError();
    return found;
}

// Gives an empty string both for an empty element and for one that is not there. Where the
// difference matters, check texts() for emptiness instead.
QString text(const QByteArray &xml, const QString &name) { return texts(xml, name).value(0); }

// The id attributes of the elements of that name, in document order.
QStringList ids(const QByteArray &xml, const QString &name)
{
    // An element without an id still adds an empty string, so positions here match the order of
    // the elements.
    QStringList found;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            found << reader.attributes().value(QStringLiteral("id")).toString();
    return found;
}

// Runs one emulator process for each test and talks to it in two ways: cgi() reaches the device's
// own programs with the password, control() the /__sim paths without it. Both go through http(),
// and both need a start() that returned true, because it is start() that learns the port.
class DeviceSim : public SandboxedTest
{
protected:
    // Runs once for each suite, and the suite of DeviceSimFault inherits it, hence the check for
    // an application that exists already. QCoreApplication keeps references to argc and argv, so
    // they are static; the object is left to live as long as the process.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "devicesim_test";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    // The emulator is asked to end, is killed if it has not done so within 5 s, and is waited for
    // in either case, all before the base class takes its turn. m_sim is null when a test never
    // got as far as starting it.
    void TearDown() override
    {
        if (m_sim) {
            m_sim->terminate();
            if (!m_sim->waitForFinished(5000))
                m_sim->kill();
            m_sim->waitForFinished(5000);
        }
        SandboxedTest::TearDown();
    }

    // Starts the emulator with this scenario; false when it did not come up.
    bool start(const QJsonObject &scenario, const QStringList &extra = {})
    {
        // The scenario travels as a file, which has to be closed before the process starts so that
        // its content is on the disk in full. With --port 0 the system picks a free port, and the
        // emulator reports it as the first line of its standard output.
        const QString file = pathIn(QStringLiteral("scenario.json"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(QJsonDocument(scenario).toJson());
        out.close();
        m_sim = std::make_unique<QProcess>();
        // Error output goes straight to that of the test, which leaves standard output free for
        // the line with the port.
        m_sim->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_sim->start(QStringLiteral(VELMORA_BINARY_DIR "/tools/device-sim/velmora-device-sim"),
                     QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("--port"), QStringLiteral("0"),
                                 QStringLiteral("--scenario"), file,
                                 QStringLiteral("--password"), QString::fromLatin1(password)}
                         + extra);
        // Waits for a whole line, not just some bytes, or a port such as 40123 could be read as
        // 401. The wait also fails when the process ends, so a refused scenario makes start()
        // return false.
        while (!m_sim->canReadLine())
            if (!m_sim->waitForReadyRead(10000))
                return false;
        // Text that is not a number becomes 0, which is reported as a failed start.
        m_port = quint16(m_sim->readLine().trimmed().toUInt());
        return m_port != 0;
    }

    // The request is written by hand on a plain socket, because an HTTP library would hide or
    // reject the spoiled replies some tests are about. Empty credentials leave the Authorization
    // header out altogether.
    Reply http(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
               const QByteArray &credentials = "admin:" + password,
               const QString &address = QStringLiteral("127.0.0.1"))
    {
        Reply reply;
        QTcpSocket socket;
        socket.connectToHost(address, m_port);
        if (!socket.waitForConnected(5000))
            return reply;
        QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: " + address.toLatin1() + "\r\n";
        if (!credentials.isEmpty())
            request += "Authorization: Basic " + credentials.toBase64() + "\r\n";
        // The order of the headers matters to ControlPathsChangeStateAndListRequests, which
        // expects Content-Type third, after Host and Authorization. "Connection: Close" asks the
        // server to end the connection after its reply, and that is what ends the reading below.
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: Close\r\n\r\n" + body;
        socket.write(request);
        // Reads until the other side closes or nothing has come for 10 s. Content-Length is
        // deliberately not used to stop, so that a wrong length can be noticed.
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
            reply.raw += socket.readAll();
        // Data that arrived together with the close is still in the buffer when the loop ends.
        reply.raw += socket.readAll();
        const qsizetype split = reply.raw.indexOf("\r\n\r\n");
        // Without a status line or the empty line after the headers this is no HTTP reply: status
        // stays 0 and all the bytes count as body.
        if (!reply.raw.startsWith("HTTP/") || split < 0) {
            reply.body = reply.raw;
            return reply;
        }
        reply.head = reply.raw.left(split);
        reply.body = reply.raw.mid(split + 4);
        // In "HTTP/1.1 200 OK" the code starts at offset 9 and has three digits.
        reply.status = reply.head.mid(9, 3).toInt();
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes. 15 is the length of "content-length:".
        for (const QByteArray &line : reply.head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                reply.contentLength = line.mid(15).trimmed().toLongLong();
        return reply;
    }

    // The method follows from the body: GET without one, POST with one. To give an address for a
    // query, pass {} as the body.
    Reply cgi(const QByteArray &program, const QByteArray &body = {},
              const QString &address = QStringLiteral("127.0.0.1"))
    {
        return http(body.isEmpty() ? "GET" : "POST", "/goform/" + program, body, "admin:" + password,
                    address);
    }

    // Returns the JSON answer as an array or an object; anything that is not JSON comes out as an
    // empty object. An empty body object means that no body is sent. The HTTP status is left in
    // m_controlStatus.
    QJsonValue control(const QByteArray &method, const QByteArray &path, const QJsonObject &body = {},
                       const QString &address = QStringLiteral("127.0.0.1"))
    {
        const Reply r = http(method, path, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(),
                             {}, address);
        m_controlStatus = r.status;
        const QJsonDocument document = QJsonDocument::fromJson(r.body);
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }

    std::unique_ptr<QProcess> m_sim;
    quint16 m_port = 0;
    // Status of the latest control() call; the next call overwrites it.
    int m_controlStatus = 0;
};

// Basic authentication guards the device's programs, not the update check.
TEST_F(DeviceSim, AuthenticationGuardsTheDeviceProgramsOnly)
{
    ASSERT_TRUE(start({}));
    struct Case
    {
        QByteArray path;
        QByteArray credentials;
        int status;
    } cases[] = {
        {"/goform/ARVENDAL_CGI_APMODE_GET", "admin:" + password, 200},
        {"/goform/ARVENDAL_CGI_APMODE_GET", "admin:lumbrake", 401},
        {"/goform/ARVENDAL_CGI_APMODE_GET", "root:" + password, 401},
        {"/goform/ARVENDAL_CGI_APMODE_GET", {}, 401},
        {"/goform/NO_SUCH_PROGRAM", {}, 401},
        {"/goform/NO_SUCH_PROGRAM", "admin:" + password, 404},
        {"/vercheck.php", {}, 200},
        {"/index.html", {}, 404},
    };
    // The rows for NO_SUCH_PROGRAM fix the order of the checks: without credentials the answer is
    // 401, and only a caller who has them learns with 404 that the program does not exist.
    // /index.html lies outside /goform/ and gives 404 without asking for a password.
    for (const Case &c : cases) {
        SCOPED_TRACE(QByteArray(c.path + " as " + c.credentials).toStdString());
        const Reply r = http(c.path == "/vercheck.php" ? "POST" : "GET", c.path,
                             c.path == "/vercheck.php" ? "partnum=QTM400" : "", c.credentials);
        EXPECT_EQ(r.status, c.status);
        // A 401 must name the scheme, or a client would not know how to log in.
        if (c.status == 401) {
            EXPECT_TRUE(r.head.contains("WWW-Authenticate: Basic")) << r.head.constData();
        }
    }
    // The update check depends on the part number: QTM400 gets the result 100 and an update time,
    // the unknown QTM999 some other result.
    const Reply version = http("POST", "/vercheck.php", "partnum=QTM400", {});
    EXPECT_EQ(text(version.body, QStringLiteral("result")), QStringLiteral("100"));
    EXPECT_FALSE(text(version.body, QStringLiteral("updatetime")).isEmpty());
    EXPECT_NE(text(http("POST", "/vercheck.php", "partnum=QTM999", {}).body, QStringLiteral("result")),
              QStringLiteral("100"));
}

// The setting programs change what the query programs report; a body the
// device cannot read is refused with a status other than "0" and changes
// nothing.
TEST_F(DeviceSim, SettingsChangeWhatTheQueriesReport)
{
    ASSERT_TRUE(start(QJsonObject{{QStringLiteral("ssids"),
                                   QJsonArray{QJsonObject{{QStringLiteral("ssid"), QStringLiteral("W_home")},
                                                          {QStringLiteral("channel"), 6},
                                                          {QStringLiteral("auth"), QStringLiteral("WPA2")},
                                                          {QStringLiteral("enc"), QStringLiteral("AES")},
                                                          {QStringLiteral("password"), QStringLiteral("pw-one")}}}}}));
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_APMODE_GET").body, QStringLiteral("mode")), QStringLiteral("0"));
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_APMODE_SET", "mode=1").body, QStringLiteral("status")), QStringLiteral("0"));
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_APMODE_GET").body, QStringLiteral("mode")), QStringLiteral("1"));
    // 7 is not a mode. The "1" expected here is the refusing status, while the "1" in the next
    // line is the mode set before, still in force.
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_APMODE_SET", "mode=7").body, QStringLiteral("status")), QStringLiteral("1"));
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_APMODE_GET").body, QStringLiteral("mode")), QStringLiteral("1"));

    // Only the LAN group: the WAN entry stays, the codes become names, and
    // percent-encoded values arrive decoded. The query lists the LAN entry
    // (the network in use) first, each entry under its slot number.
    const QByteArray lanOnly = "ssidno_2=L_%E5%AE%B6&password_2=a%26b%3Dc%2B%25&channel_2=11&auth_2=6&enc_2=3&format_2=0";
    // The fields end in the slot number, so this body touches slot 2 alone. The password holds the
    // very characters that separate fields, encoded: "a%26b%3Dc%2B%25" has to come back as
    // "a&b=c+%", which fails if the body is decoded before it is split.
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_MULTI_SSID_SET", lanOnly).body, QStringLiteral("status")), QStringLiteral("0"));
    const QByteArray ssids = cgi("ARVENDAL_CGI_MULTI_SSID_GET").body;
    // The lists checked here run in parallel: the first value of each belongs to slot 2, the
    // second to slot 1. The codes sent as 6 and 3 come back as WPA_MIXED and "TKIP + AES".
    EXPECT_EQ(ids(ssids, QStringLiteral("ssidno")), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(texts(ssids, QStringLiteral("ssid")), (QStringList{QStringLiteral("L_家"), QStringLiteral("W_home")}));
    EXPECT_EQ(texts(ssids, QStringLiteral("password")), (QStringList{QStringLiteral("a&b=c+%"), QStringLiteral("pw-one")}));
    EXPECT_EQ(texts(ssids, QStringLiteral("channel")), (QStringList{QStringLiteral("11"), QStringLiteral("6")}));
    EXPECT_EQ(texts(ssids, QStringLiteral("auth")), (QStringList{QStringLiteral("WPA_MIXED"), QStringLiteral("WPA2")}));
    EXPECT_EQ(texts(ssids, QStringLiteral("enc")), (QStringList{QStringLiteral("TKIP + AES"), QStringLiteral("AES")}));
    // A group without its numbers is refused as a whole.
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_MULTI_SSID_SET", "ssidno_1=W_x&password_1=p").body, QStringLiteral("status")),
              QStringLiteral("1"));
    // Slot 1 still has its old name, so the refused group did not even set the fields it brought
    // along.
    EXPECT_EQ(texts(cgi("ARVENDAL_CGI_MULTI_SSID_GET").body, QStringLiteral("ssid")),
              (QStringList{QStringLiteral("L_家"), QStringLiteral("W_home")}));
    // All three groups, as the application sends them: LAN, WAN, then the app's.
    const QByteArray all = "ssidno_1=W_net&password_1=p1&channel_1=1&auth_1=4&enc_1=2&format_1=0"
                           "&ssidno_2=L_net&password_2=p2&channel_2=1&auth_2=4&enc_2=2&format_2=0"
                           "&ssidno_3=V.App_net&password_3=p3&channel_3=1&auth_3=0&enc_3=0&format_3=0";
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_MULTI_SSID_SET", all).body, QStringLiteral("status")), QStringLiteral("0"));
    const QByteArray three = cgi("ARVENDAL_CGI_MULTI_SSID_GET").body;
    // Sent as 1, 2, 3 but listed as 2, 1, 3: the answer follows the device's order and not that of
    // the request.
    EXPECT_EQ(ids(three, QStringLiteral("ssidno")), (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(texts(three, QStringLiteral("ssid")),
              (QStringList{QStringLiteral("L_net"), QStringLiteral("W_net"), QStringLiteral("V.App_net")}));

    EXPECT_EQ(text(cgi("ARVENDAL_CGI_RADIO_ONOFF_SET", "switch=0").body, QStringLiteral("status")), QStringLiteral("0"));
    // The device goes on answering with its radio off, since these requests do not come over the
    // radio.
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_RADIO_ONOFF_GET").body, QStringLiteral("radio")), QStringLiteral("0"));
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_PRODUCT_NAME_GET").body, QStringLiteral("name")), QStringLiteral("QTM400"));
}

// One row of the fault table: the fault as the scenario spells it and the check that the spoiled
// reply has to pass.
struct FaultCase
{
    const char *name;
    const char *fault; // JSON
    std::function<void(const Reply &)> check;
};

// googletest finds this by the type of its argument, so it must stay in the namespace of
// FaultCase. Without it a failure would show the parameter as bytes.
void PrintTo(const FaultCase &c, std::ostream *out) { *out << c.name << ' ' << c.fault; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// beside the one DeviceSim has.
class DeviceSimFault : public DeviceSim, public ::testing::WithParamInterface<FaultCase> {};

// Each fault spoils exactly the one request it is given for ("times": 1);
// the next request is answered normally.
TEST_P(DeviceSimFault, SpoilsOneReply)
{
    // A literal that is not valid JSON would turn into an empty object here, so check the syntax
    // when adding a row.
    const QJsonObject fault = QJsonDocument::fromJson(GetParam().fault).object();
    ASSERT_TRUE(start({{QStringLiteral("faults"), QJsonObject{{QStringLiteral("ARVENDAL_CGI_APMODE_GET"), fault}}}}));
    // Other programs are left alone.
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_RADIO_ONOFF_GET").body, QStringLiteral("radio")), QStringLiteral("1"));
    // The one spoiled request. It has to be the first call of this program, because "times": 1 is
    // used up by it and the call after it must be normal again.
    GetParam().check(cgi("ARVENDAL_CGI_APMODE_GET"));
    const Reply after = cgi("ARVENDAL_CGI_APMODE_GET");
    EXPECT_EQ(after.status, 200);
    EXPECT_EQ(text(after.body, QStringLiteral("mode")), QStringLiteral("0"));
}

// The last argument names each test after its row, so names must be unique and made of letters and
// digits. The Stalled row loses nothing, only time, which is why it expects the full length and
// the usual mode.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DeviceSimFault,
    ::testing::Values(
        FaultCase{"HttpStatus", R"({"httpStatus": 500, "times": 1})",
                  [](const Reply &r) { EXPECT_EQ(r.status, 500); EXPECT_TRUE(texts(r.body, QStringLiteral("mode")).isEmpty()); }},
        FaultCase{"Unauthorised", R"({"httpStatus": 401, "times": 1})",
                  [](const Reply &r) { EXPECT_EQ(r.status, 401); }},
        FaultCase{"StatusNotZero", R"({"status": "3", "times": 1})",
                  [](const Reply &r) { EXPECT_EQ(text(r.body, QStringLiteral("status")), QStringLiteral("3")); }},
        FaultCase{"MissingElement", R"({"omit": ["mode"], "times": 1})",
                  [](const Reply &r) {
                      // The rest of the reply is intact: the status still reports success and just
                      // the element named in "omit" is gone.
                      EXPECT_EQ(text(r.body, QStringLiteral("status")), QStringLiteral("0"));
                      EXPECT_TRUE(texts(r.body, QStringLiteral("mode")).isEmpty());
                  }},
        FaultCase{"ReplacedText", R"({"set": {"mode": "x1"}, "times": 1})",
                  [](const Reply &r) { EXPECT_EQ(text(r.body, QStringLiteral("mode")), QStringLiteral("x1")); }},
        FaultCase{"Malformed", R"({"malformed": true, "times": 1})",
                  [](const Reply &r) {
                      // Starts as true so that the false expected below can come only from the
                      // parser.
                      bool wellFormed = true;
                      texts(r.body, QStringLiteral("mode"), &wellFormed);
                      EXPECT_EQ(r.status, 200);
                      EXPECT_FALSE(wellFormed);
                  }},
        FaultCase{"ClosedBefore", R"({"close": "before", "times": 1})",
                  [](const Reply &r) { EXPECT_TRUE(r.raw.isEmpty()); }},
        FaultCase{"CutShort", R"({"close": "middle", "times": 1})",
                  [](const Reply &r) {
                      // The head arrives complete and promises the full length; the body has begun
                      // but stays shorter than that promise.
                      EXPECT_EQ(r.status, 200);
                      EXPECT_GT(r.body.size(), 0);
                      EXPECT_LT(r.body.size(), r.contentLength);
                  }},
        FaultCase{"Stalled", R"({"stallMs": 50, "delayMs": 50, "times": 1})",
                  [](const Reply &r) { EXPECT_EQ(r.body.size(), r.contentLength); EXPECT_EQ(text(r.body, QStringLiteral("mode")), QStringLiteral("0")); }},
        FaultCase{"Bare", R"({"bare": true, "times": 1})",
                  [](const Reply &r) {
                      // The XML comes with no HTTP head at all, which http() reports as status 0.
                      EXPECT_EQ(r.status, 0);
                      EXPECT_TRUE(r.raw.startsWith("<?xml")) << r.raw.constData();
                      EXPECT_EQ(text(r.raw, QStringLiteral("mode")), QStringLiteral("0"));
                  }}),
    [](const auto &info) { return std::string(info.param.name); });

// A refused setting, real or injected, leaves the device as it was.
TEST_F(DeviceSim, InjectedRefusalChangesNothing)
{
    ASSERT_TRUE(start({{QStringLiteral("faults"),
                        QJsonObject{{QStringLiteral("ARVENDAL_CGI_APMODE_SET"),
                                     QJsonObject{{QStringLiteral("status"), QStringLiteral("2")}}}}}}));
    // The injected status replaces the answer and also keeps the setting from being applied: mode
    // stays 0 although mode=1 is valid in itself.
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_APMODE_SET", "mode=1").body, QStringLiteral("status")), QStringLiteral("2"));
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_APMODE_GET").body, QStringLiteral("mode")), QStringLiteral("0"));
}

// Two devices in one radio environment: joining the other's "W_" network
// takes the right pass phrase, switches to client mode, shows in the
// other's link-up list, and ends when the other's radio goes off.
TEST_F(DeviceSim, DevicesShareOneRadioEnvironment)
{
    // The MAC addresses expected below match the first three parts of these addresses: 127.0.7 is
    // 7F 00 07 in hexadecimal, the end of 0012347F0007. Changing an address here means changing
    // them too.
    const QString a = QStringLiteral("127.0.7.1"), b = QStringLiteral("127.0.8.1");
    // The three networks of a share one pass phrase, the one used further down to join.
    const auto ssid = [](const char *name) {
        return QJsonObject{{QStringLiteral("ssid"), QLatin1String(name)}, {QStringLiteral("auth"), QStringLiteral("WPA2")},
                           {QStringLiteral("enc"), QStringLiteral("AES")}, {QStringLiteral("password"), QStringLiteral("30716829")}};
    };
    // "cafe" belongs to neither device, so it stays in the air whatever a and b do. b is given no
    // networks and no signal, and so runs on its defaults.
    ASSERT_TRUE(start(QJsonObject{
        {QStringLiteral("environment"), QJsonArray{QJsonObject{{QStringLiteral("ssid"), QStringLiteral("cafe")},
                                                               {QStringLiteral("rssi"), 40}}}},
        {QStringLiteral("devices"),
         QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("a")}, {QStringLiteral("address"), a},
                                {QStringLiteral("signal"), 55},
                                {QStringLiteral("ssids"), QJsonArray{ssid("W_easy"), ssid("L_easy"), ssid("V.App_easy")}},
                                {QStringLiteral("dhcp"), QJsonArray{QStringLiteral("127.0.7.20")}}},
                    QJsonObject{{QStringLiteral("name"), QStringLiteral("b")}, {QStringLiteral("address"), b}}}}},
        {QStringLiteral("--listen"), a}));

    // b hears the networks of a in their configured order and then the surroundings. The signal of
    // 55 is the one set for a; cafe has 40.
    const QByteArray survey = cgi("ARVENDAL_CGI_AP_SITE_SURVEY_GET", {}, b).body;
    EXPECT_EQ(texts(survey, QStringLiteral("ssid")),
              (QStringList{QStringLiteral("W_easy"), QStringLiteral("L_easy"), QStringLiteral("V.App_easy"), QStringLiteral("cafe")}));
    EXPECT_EQ(texts(survey, QStringLiteral("rssi")).value(0), QStringLiteral("55"));
    // a sees b's own SSIDs, not its own.
    EXPECT_FALSE(texts(cgi("ARVENDAL_CGI_AP_SITE_SURVEY_GET", {}, a).body, QStringLiteral("ssid")).contains(QStringLiteral("W_easy")));

    // A wrong pass phrase is answered "0" (the device only starts joining) but joins nothing.
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_SSID_LINKUP", "ssid=W_easy&password=wrong&auth=4&enc=2", b).body,
                   QStringLiteral("status")), QStringLiteral("0"));
    // The "0" above says nothing about success, so the failed join has to be read from the state:
    // b is still in mode 0.
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_APMODE_GET", {}, b).body, QStringLiteral("mode")), QStringLiteral("0"));
    // With nobody joined the list has one entry, and it is still there when somebody joins and
    // leaves again.
    EXPECT_EQ(texts(cgi("ARVENDAL_CGI_WAN_LINKUP_BSSID", {}, a).body, QStringLiteral("mac")),
              QStringList{QStringLiteral("0012347F0007")});

    // The answer is ignored, as it would be "0" for a wrong pass phrase too. The queries that
    // follow show whether the join took place.
    cgi("ARVENDAL_CGI_SSID_LINKUP", "ssid=W_easy&password=30716829&auth=4&enc=2", b);
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_APMODE_GET", {}, b).body, QStringLiteral("mode")), QStringLiteral("1"));
    EXPECT_EQ(texts(cgi("ARVENDAL_CGI_WAN_LINKUP_BSSID", {}, a).body, QStringLiteral("mac")),
              (QStringList{QStringLiteral("0012347F0007"), QStringLiteral("0012347F0008")}));
    // b's WAN MAC is a's BSSID: a's MAC one above, so the WAN rule gives a's LAN address.
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_WAN_MAC_TABLE_GET", {}, b).body, QStringLiteral("mac")), QStringLiteral("0012347F0008"));
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_AP_RSSI_GET", {}, b).body, QStringLiteral("rssi")), QStringLiteral("55"));
    // b, now a client, is off the air for a.
    EXPECT_EQ(texts(cgi("ARVENDAL_CGI_AP_SITE_SURVEY_GET", {}, a).body, QStringLiteral("ssid")),
              QStringList{QStringLiteral("cafe")});

    // Switching off a undoes the join from both sides: b leaves the list of a, and the WAN table
    // of b becomes empty.
    cgi("ARVENDAL_CGI_RADIO_ONOFF_SET", "switch=0", a);
    EXPECT_EQ(texts(cgi("ARVENDAL_CGI_WAN_LINKUP_BSSID", {}, a).body, QStringLiteral("mac")),
              QStringList{QStringLiteral("0012347F0007")});
    EXPECT_TRUE(texts(cgi("ARVENDAL_CGI_WAN_MAC_TABLE_GET", {}, b).body, QStringLiteral("mac")).isEmpty());
    EXPECT_EQ(texts(cgi("ARVENDAL_CGI_AP_SITE_SURVEY_GET", {}, b).body, QStringLiteral("ssid")),
              QStringList{QStringLiteral("cafe")});
    // A device with its radio off scans nothing.
    EXPECT_TRUE(texts(cgi("ARVENDAL_CGI_AP_SITE_SURVEY_GET", {}, a).body, QStringLiteral("ssid")).isEmpty());
}

// Tests change the state and the faults while the emulator runs and read
// back what it was asked.
TEST_F(DeviceSim, ControlPathsChangeStateAndListRequests)
{
    ASSERT_TRUE(start({}));
    // A field sent to the state path takes effect at once, without a restart; the next query
    // already reports both addresses.
    control("PUT", "/__sim/state", {{QStringLiteral("dhcp"), QJsonArray{QStringLiteral("127.0.0.20"), QStringLiteral("127.0.0.21")}}});
    EXPECT_EQ(m_controlStatus, 200);
    EXPECT_EQ(texts(cgi("ARVENDAL_CGI_DHCP_TBL").body, QStringLiteral("ip")),
              (QStringList{QStringLiteral("127.0.0.20"), QStringLiteral("127.0.0.21")}));

    control("PUT", "/__sim/state", {{QStringLiteral("no_such_field"), 1}});
    EXPECT_EQ(m_controlStatus, 400);
    // "sideways" is not a place where a reply can be closed; the fault table uses "before" and
    // "middle". The fault is refused when it is set, not when it would strike.
    control("PUT", "/__sim/faults", {{QStringLiteral("ARVENDAL_CGI_DHCP_TBL"), QJsonObject{{QStringLiteral("close"), QStringLiteral("sideways")}}}});
    EXPECT_EQ(m_controlStatus, 400);

    // "*" applies the fault to all programs and not to one by name.
    control("PUT", "/__sim/faults", {{QStringLiteral("*"), QJsonObject{{QStringLiteral("omit"), QJsonArray{QStringLiteral("ip-array")}}}}});
    EXPECT_TRUE(texts(cgi("ARVENDAL_CGI_DHCP_TBL").body, QStringLiteral("ip-array")).isEmpty());
    control("DELETE", "/__sim/faults");
    // Both addresses are still there: the refused changes and the fault touched the replies at
    // most, never the stored state.
    EXPECT_EQ(texts(cgi("ARVENDAL_CGI_DHCP_TBL").body, QStringLiteral("ip")).size(), 2);

    // Empties the list of requests so that the counts below cover just the two calls that follow.
    control("DELETE", "/__sim/requests");
    cgi("ARVENDAL_CGI_SSID_LINKUP", "ssid=W_x&password=p%26q&auth=4&enc=2");
    cgi("ARVENDAL_CGI_DHCP_TBL");
    const QJsonArray linkups = control("GET", "/__sim/requests?program=ARVENDAL_CGI_SSID_LINKUP").toArray();
    ASSERT_EQ(linkups.size(), 1);
    const QJsonObject entry = linkups[0].toObject();
    EXPECT_EQ(entry.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    // The log keeps the body as it was sent, with p%26q still encoded, and the decoded value p&q
    // apart from it under "fields".
    EXPECT_EQ(entry.value(QStringLiteral("body")).toString(), QStringLiteral("ssid=W_x&password=p%26q&auth=4&enc=2"));
    EXPECT_EQ(entry.value(QStringLiteral("fields")).toObject().value(QStringLiteral("password")).toString(), QStringLiteral("p&q"));
    // Headers are listed as pairs of name and value in the order they came: Host, Authorization,
    // Content-Type. Index 2 therefore depends on the request http() builds.
    EXPECT_EQ(entry.value(QStringLiteral("headers")).toArray().at(2).toArray().at(0).toString(), QStringLiteral("Content-Type"));
    // Two entries, not more: the control calls made since the list was emptied are not part of it.
    EXPECT_EQ(control("GET", "/__sim/requests").toArray().size(), 2);
    EXPECT_EQ(control("GET", "/__sim/state").toObject().value(QStringLiteral("mac")).toString(), QStringLiteral("0012347F0000"));
}

// A setting with an apply delay is answered at once; the device is away
// (connections end without a reply) until the change has taken effect.
TEST_F(DeviceSim, DeviceIsAwayWhileApplyingASetting)
{
    ASSERT_TRUE(start({{QStringLiteral("applyDelayMs"), 1500}}));
    EXPECT_EQ(text(cgi("ARVENDAL_CGI_APMODE_SET", "mode=1").body, QStringLiteral("status")), QStringLiteral("0"));
    // Has to follow the setting directly, within the 1500 ms of the delay, or the device would be
    // back already.
    EXPECT_TRUE(cgi("ARVENDAL_CGI_APMODE_GET").raw.isEmpty());
    // While the device is away cgi() brings an empty reply, whose mode reads as an empty string,
    // so the condition simply stays false until the new mode is reported.
    EXPECT_TRUE(waitFor([&] { return text(cgi("ARVENDAL_CGI_APMODE_GET").body, QStringLiteral("mode")) == QLatin1String("1"); }));
}

// A scenario with a field it does not know is refused at start.
TEST_F(DeviceSim, RefusesABadScenario)
{
    // The emulator ends without printing a port, which start() sees as a failed wait and turns
    // into false.
    EXPECT_FALSE(start({{QStringLiteral("mdoe"), 1}}));
    // start() may give up slightly before the exit has been registered; the exit code is valid
    // only once the process has finished.
    m_sim->waitForFinished(5000);
    EXPECT_EQ(m_sim->state(), QProcess::NotRunning);
    EXPECT_EQ(m_sim->exitCode(), 1);
}

} // namespace
