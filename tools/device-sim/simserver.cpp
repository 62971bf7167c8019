/*
 * Answers HTTP requests for one emulated device. Each accepted connection gets its own parser; a
 * finished request goes to serve(), which sorts out control paths, an absent device, the password
 * and unknown programs. serveProgram() then picks the fault and waits out its delay, answer()
 * builds the reply and has the setting applied, and deliver() sends the bytes. A fault can end
 * this path early or spoil what comes out of it. The work runs from Qt signals and timers, so a
 * socket may vanish during a wait and is held by QPointer until then. A change to the shared world
 * is followed by settle().
 */
#include "tools/device-sim/simserver.h"

#include "tools/device-sim/control.h"
#include "tools/device-sim/programs.h"

#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>

namespace {

// One flag for the whole process: setQuiet() silences the log of every server, not just of one
// device.
bool quietLog = false;
// Counted once from accept() and not restarted by traffic, so it also ends a connection whose
// injected delay or stall lasts longer.
constexpr int idleLimitMs = 30000;
constexpr int keptRequests = 2000;

// A fault may inject a status that has no entry here: 418 goes out as "HTTP/1.1 418 Status".
QByteArray reason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The length is passed apart from the body, so that deliver() can announce a whole body and then
// send only half of it.
QByteArray head(int status, const QByteArray &contentType, qsizetype length,
                const QList<QByteArray> &extraHeaders)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    out += "Server: velmora-device-sim\r\n";
    for (const QByteArray &h : extraHeaders)
        out += h + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out;
}

// Keeps a client from learning anything about the document's structure
// except that it is broken: the last end tag is cut and a stray "<" added.
QByteArray spoil(const QByteArray &document)
{
    const qsizetype lastEnd = document.lastIndexOf("</");
    // Without an end tag the first half is kept: 10 bytes give 5, followed by "<</".
    return document.left(lastEnd < 0 ? document.size() / 2 : lastEnd) + "<</";
}

} // namespace

void TQSimServer::setQuiet(bool quiet) { quietLog = quiet; }

void TQSimServer::log(const QString &line)
{
    if (quietLog)
        return;
    const QString stamped = QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz "))
        + line + u'\n';
    std::fputs(stamped.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

QString simMaskPasswords(const QByteArray &body)
{
    // Works on the still encoded body, where an "&" inside a value is "%26" and cannot end the
    // match early. "ssid=a&password_2=x&mode=0" becomes "ssid=a&password_2=****&mode=0". A match
    // has to begin at the start or after "&", so a field named "oldpassword" is left as it is.
    static const QRegularExpression password(QStringLiteral("(^|&)(password(?:_\\d+)?=)[^&]*"));
    QString text = QString::fromUtf8(body);
    text.replace(password, QStringLiteral("\\1\\2****"));
    return text;
}

void simWriteReply(QTcpSocket *socket, int status, const QByteArray &contentType,
                   const QByteArray &body, const QList<QByteArray> &extraHeaders)
{
    socket->write(head(status, contentType, body.size(), extraHeaders) + body);
    // Closes only once the queued bytes are written; abort() would throw them away.
    socket->disconnectFromHost();
}

// World and device are held by reference and must outlive the server.
TQSimServer::TQSimServer(TQSimWorld &world, TQSimDevice &device, QObject *parent)
    : QObject(parent), m_world(world), m_device(device)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TQSimServer::accept);
}

// Port 0 lets the system choose, and port() then tells which one it took. The error text is set
// only on failure.
bool TQSimServer::listen(const QHostAddress &address, quint16 port, QString &error)
{
    if (m_server.listen(address, port))
        return true;
    error = QStringLiteral("%1 cannot listen on %2:%3: %4")
                .arg(m_device.name, address.toString(), QString::number(port), m_server.errorString());
    return false;
}

void TQSimServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto parser = std::make_shared<TQSimHttpParser>();
        // The parser may ask for the interim reply on several reads in a row; this flag limits it
        // to one.
        auto continued = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that never finishes its request is not kept forever.
        QTimer::singleShot(idleLimitMs, socket, [socket] { socket->abort(); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, parser, continued] {
            const auto state = parser->feed(socket->readAll());
            if (state == TQSimHttpParser::Invalid) {
                log(QStringLiteral("%1 bad request: %2").arg(m_device.name, parser->error()));
                simWriteReply(socket, 400, "text/plain", "bad request\n");
                socket->disconnect(this);
            } else if (state == TQSimHttpParser::Complete) {
                // One request per connection: readyRead no longer reaches this server, so later
                // bytes are not parsed. The deleteLater connection has the socket itself as
                // receiver and stays in place.
                socket->disconnect(this);
                serve(socket, parser->request());
            } else if (parser->wantsContinue() && !*continued) {
                *continued = true;
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
        });
    }
}

void TQSimServer::serve(QTcpSocket *socket, const TQSimHttpRequest &request)
{
    // Comes before the away check and before record(), so control still works while the device is
    // down and its calls do not show up among the device's requests.
    if (request.path.startsWith("/__sim/")) {
        if (!socket->peerAddress().isLoopback()) {
            simWriteReply(socket, 403, "text/plain", "control is for loopback peers only\n");
            return;
        }
        const TQSimControlReply reply = TQSimControl::handle(m_world, *this, request);
        simWriteReply(socket, reply.status, "application/json", reply.body);
        return;
    }
    if (m_world.isAway(m_device)) {
        // Restarting its network, or unplugged: the connection just ends.
        log(QStringLiteral("%1 %2 %3 -> dropped (device away)")
                .arg(m_device.name, QString::fromLatin1(request.method), QString::fromLatin1(request.path)));
        socket->abort();
        return;
    }
    // From here on a request is kept even if it ends in 401 or 404; those dropped above are not.
    record(request, socket->peerAddress().toString());
    const QString program = TQSimPrograms::programOf(request.path);
    const bool deviceArea = request.path.startsWith("/goform/");
    // Checked before the program name, so an unknown name under "/goform/" gives 401 without
    // credentials and 404 with them. Other paths need none.
    if (deviceArea && !authorised(request)) {
        log(QStringLiteral("%1 %2 %3 -> 401").arg(m_device.name, QString::fromLatin1(request.method),
                                                  QString::fromLatin1(request.path)));
        simWriteReply(socket, 401, "text/html", "<html><body>401 Unauthorized</body></html>\n",
                      {"WWW-Authenticate: Basic realm=\"Velmora\""});
        return;
    }
    if (program.isEmpty()) {
        log(QStringLiteral("%1 %2 %3 -> 404").arg(m_device.name, QString::fromLatin1(request.method),
                                                  QString::fromLatin1(request.path)));
        simWriteReply(socket, 404, "text/html", "<html><body>404 Not Found</body></html>\n");
        return;
    }
    serveProgram(socket, request, program);
}

bool TQSimServer::authorised(const TQSimHttpRequest &request) const
{
    const QByteArray value = request.header("Authorization");
    if (!value.startsWith("Basic "))
        return false;
    // The password is read from the world on each request, so a new one counts from the next
    // request on.
    const QByteArray expected = QByteArray("admin:" + m_world.password().toUtf8()).toBase64();
    return value.mid(6).trimmed() == expected;
}

// Picks at most one fault, the program's own before the "*" one. With times 2, the first request
// leaves 1 and the second removes the entry; a negative count is never lowered.
std::optional<TQSimFault> TQSimServer::takeFault(const QString &program)
{
    for (const QString &key : {program, QStringLiteral("*")}) {
        auto it = m_device.faults.find(key);
        if (it == m_device.faults.end())
            continue;
        if (it->times == 0) {
            m_device.faults.erase(it);
            continue;
        }
        // Copied before counting, because erase() destroys the entry the iterator points to.
        const TQSimFault fault = it.value();
        if (it->times > 0 && --it->times == 0)
            m_device.faults.erase(it);
        return fault;
    }
    return std::nullopt;
}

void TQSimServer::serveProgram(QTcpSocket *socket, const TQSimHttpRequest &request,
                               const QString &program)
{
    // Counted when the request arrives, not when it is answered: with times 1 and a delay, a
    // second request during the wait no longer gets this fault.
    const TQSimFault fault = takeFault(program).value_or(TQSimFault());
    QPointer<QTcpSocket> guard(socket);
    // The request is copied because its parser may be gone when a delay ends. If the socket has
    // been deleted by then, nothing is answered and no setting changes.
    const auto run = [this, guard, request, program, fault] {
        if (guard)
            answer(guard, request, program, fault);
    };
    if (fault.delayMs > 0)
        QTimer::singleShot(fault.delayMs, this, run);
    else
        run();
}

void TQSimServer::applyChange(const TQSimOutcome &outcome)
{
    if (!outcome.change)
        return;
    if (m_device.applyDelayMs <= 0) {
        outcome.change();
        // Links that rested on the old settings have to go before the world is read again.
        m_world.settle();
        return;
    }
    // At 5000 ms with a delay of 2000 the device is away until 7000, about when the timer makes
    // the change. Only serve() tests this, for new requests, so the reply to the present one still
    // goes out.
    m_device.busyUntil = m_world.now() + m_device.applyDelayMs;
    QTimer::singleShot(m_device.applyDelayMs, this, [this, change = outcome.change] {
        change();
        m_world.settle();
        log(QStringLiteral("%1 setting applied").arg(m_device.name));
    });
}

void TQSimServer::answer(QTcpSocket *socket, const TQSimHttpRequest &request, const QString &program,
                         const TQSimFault &fault)
{
    const QString line = QStringLiteral("%1 %2 %3 %4").arg(m_device.name, QString::fromLatin1(request.method),
                                                          QString::fromLatin1(request.path),
                                                          simMaskPasswords(request.body));
    // This fault and the next end the request before its program runs, so the device keeps its
    // settings.
    if (fault.close == QLatin1String("before")) {
        log(line + QStringLiteral(" -> closed before replying"));
        socket->disconnectFromHost();
        return;
    }
    if (fault.httpStatus != 0) {
        log(line + QStringLiteral(" -> HTTP %1 (fault)").arg(fault.httpStatus));
        simWriteReply(socket, fault.httpStatus, "text/html",
                      "<html><body>" + QByteArray::number(fault.httpStatus) + "</body></html>\n",
                      fault.httpStatus == 401 ? QList<QByteArray>{"WWW-Authenticate: Basic realm=\"Velmora\""}
                                              : QList<QByteArray>{});
        return;
    }
    TQSimOutcome outcome =
        TQSimPrograms::handle(m_world, m_device, program, simDecodeForm(request.body));
    // A refused request, real or injected, changes nothing on the device.
    const QString status = fault.status.value_or(
        outcome.reply.children.isEmpty() ? QString() : outcome.reply.children.first().text);
    if (fault.status && outcome.needsAuth)
        outcome.reply.set(QStringLiteral("status"), *fault.status);
    if (fault.status && !outcome.needsAuth)
        outcome.reply.set(QStringLiteral("result"), *fault.status);
    // Spoiling, cutting and stalling come later, so a client can receive a broken reply although
    // the setting was made.
    if (status == QLatin1String("0") || !outcome.needsAuth)
        applyChange(outcome);
    log(line + QStringLiteral(" -> 200 %1%2").arg(outcome.needsAuth ? QStringLiteral("status ") : QStringLiteral("result "), status)
        + (fault.malformed ? QStringLiteral(" malformed") : QString())
        + (fault.bare ? QStringLiteral(" bare") : QString())
        + (fault.close == QLatin1String("middle") ? QStringLiteral(" cut short") : QString()));
    deliver(socket, spoiled(outcome.reply, fault), fault);
}

QByteArray TQSimServer::spoiled(TQSimElement reply, const TQSimFault &fault)
{
    // Touches the reply only: a "status" replaced here comes too late to stop the change. A name
    // that is both set and omitted ends up left out.
    for (auto it = fault.set.begin(); it != fault.set.end(); ++it)
        reply.set(it.key(), it.value());
    for (const QString &name : fault.omit) {
        // remove() works below the root, so leaving out the root itself means giving it another
        // name.
        if (name == QLatin1String("response"))
            reply.name = QStringLiteral("answer");
        else
            reply.remove(name);
    }
    return fault.malformed ? spoil(reply.document()) : reply.document();
}

void TQSimServer::deliver(QTcpSocket *socket, const QByteArray &body, const TQSimFault &fault)
{
    const QByteArray bytes =
        fault.bare ? body : head(200, "text/xml; charset=UTF-8", body.size(), {}) + body;
    if (fault.close != QLatin1String("middle") && fault.stallMs <= 0) {
        socket->write(bytes);
        socket->disconnectFromHost();
        return;
    }
    // The headers and the larger half go first: 100 header bytes and a 41-byte body make 141 - 20
    // = 121, leaving 20 for later. Content-Length still says 41, which is how a client can notice
    // the cut.
    const qsizetype half = bytes.size() - body.size() / 2;
    socket->write(bytes.left(half));
    // Pushes the first part out now, so that it does not leave together with the rest.
    socket->flush();
    if (fault.close == QLatin1String("middle")) {
        socket->disconnectFromHost();
        return;
    }
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(fault.stallMs, this, [guard, rest = bytes.mid(half)] {
        if (guard) {
            guard->write(rest);
            guard->disconnectFromHost();
        }
    });
}

void TQSimServer::record(const TQSimHttpRequest &request, const QString &peer)
{
    // An array of pairs keeps the order and any repeated names, which an object would lose.
    QJsonArray headers;
    QJsonObject fields;
    const auto decoded = simDecodeForm(request.body);
    for (auto it = decoded.begin(); it != decoded.end(); ++it)
        fields.insert(it.key(), it.value());
    for (const auto &[name, value] : request.headers)
        headers.append(QJsonArray{QString::fromLatin1(name), QString::fromLatin1(value)});
    // The byte count is stored apart because the decoded text can differ in length: one kana is 3
    // bytes in UTF-8 but 1 character.
    m_requests.append(QJsonObject{{QLatin1String("peer"), peer},
                                  {QLatin1String("program"), TQSimPrograms::programOf(request.path)},
                                  {QLatin1String("fields"), fields},
                                  {QLatin1String("method"), QString::fromLatin1(request.method)},
                                  {QLatin1String("target"), QString::fromLatin1(request.target)},
                                  {QLatin1String("version"), QString::fromLatin1(request.version)},
                                  {QLatin1String("headers"), headers},
                                  {QLatin1String("body"), QString::fromUtf8(request.body)},
                                  {QLatin1String("bodyBytes"), int(request.body.size())}});
    while (m_requests.size() > keptRequests)
        m_requests.removeFirst();
}

// An empty name gives all entries, also those whose path named no program.
QJsonArray TQSimServer::requests(const QString &program) const
{
    if (program.isEmpty())
        return m_requests;
    QJsonArray some;
    for (const QJsonValue &entry : m_requests)
        if (entry.toObject().value(QLatin1String("program")).toString() == program)
            some.append(entry);
    return some;
}
