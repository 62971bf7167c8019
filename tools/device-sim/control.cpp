/*
 * Answers the emulator's control requests with JSON. handle parses the body of a PUT or POST once,
 * then compares path and method one pair after another; the first match reads or changes the
 * device, the world or the request log, and the rest end in a 404. Replies to a change show the
 * state after it.
 */
#include "tools/device-sim/control.h"

#include "tools/device-sim/simserver.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrlQuery>

namespace {

TQSimControlReply json(const QJsonObject &object, int status = 200)
{
    return {status, QJsonDocument(object).toJson(QJsonDocument::Indented)};
}

TQSimControlReply json(const QJsonArray &array)
{
    return {200, QJsonDocument(array).toJson(QJsonDocument::Indented)};
}

TQSimControlReply failure(int status, const QString &message)
{
    return json(QJsonObject{{QLatin1String("error"), message}}, status);
}

// An array is valid JSON but still refused, with a message of its own as the parser reports no
// error. On failure object is left as it was.
bool parseObject(const QByteArray &body, QJsonObject &object, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (!document.isObject()) {
        error = parseError.error == QJsonParseError::NoError ? QStringLiteral("a JSON object is expected")
                                                             : parseError.errorString();
        return false;
    }
    object = document.object();
    return true;
}

TQSimControlReply putState(TQSimWorld &world, TQSimDevice &device, const QJsonObject &fields)
{
    // Repeating the current address is allowed; a different one is refused because the listener is
    // already bound to it.
    if (fields.contains(QLatin1String("address"))
        && fields.value(QLatin1String("address")).toString() != device.address)
        return failure(400, QStringLiteral("the address of a running device cannot change"));
    // Merging into a copy means that fields refused halfway leave the running device untouched.
    TQSimDevice changed = device;
    QString error;
    if (!changed.merge(fields, error))
        return failure(400, error);
    device = changed;
    // Runs after the assignment so that it sees the new values, and before the reply so that the
    // reply shows the outcome.
    world.settle();
    return json(device.toJson());
}

} // namespace

TQSimControlReply TQSimControl::handle(TQSimWorld &world, TQSimServer &server,
                                       const TQSimHttpRequest &request)
{
    const QByteArray &path = request.path;
    const QByteArray &method = request.method;
    const bool change = method == "PUT" || method == "POST";
    TQSimDevice &device = server.device();
    QJsonObject body;
    QString error;
    // Checked before the path, so bad JSON sent to an unknown path gets 400, not 404.
    if (change && !parseObject(request.body, body, error))
        return failure(400, error);

    if (path == "/__sim/state" && method == "GET")
        return json(device.toJson());
    if (path == "/__sim/state" && change)
        return putState(world, device, body);
    if (path == "/__sim/world" && method == "GET")
        return json(world.toJson());
    if (path == "/__sim/world" && change) {
        if (!world.mergeWorld(body, error))
            return failure(400, error);
        return json(world.toJson());
    }
    if (path == "/__sim/faults" && method == "GET")
        return json(simFaultsToJson(device.faults));
    if (path == "/__sim/faults" && (change || method == "DELETE")) {
        // For DELETE the body was not parsed and is still an empty object, so clearing takes the
        // same way as replacing. The old faults stay if the new ones are refused.
        const auto faults = simFaultsFromJson(body, error);
        if (!faults)
            return failure(400, error);
        device.faults = *faults;
        return json(simFaultsToJson(device.faults));
    }
    if (path == "/__sim/requests" && method == "GET") {
        // Skips the path and the "?": from "/__sim/requests?program=x" the 15 characters of the
        // path and one more are dropped, leaving "program=x". Without a query the result is empty.
        const QUrlQuery query(QString::fromUtf8(request.target.mid(path.size() + 1)));
        return json(server.requests(query.queryItemValue(QStringLiteral("program"))));
    }
    if (path == "/__sim/requests" && method == "DELETE") {
        server.clearRequests();
        return json(QJsonArray());
    }
    // A known path with an unsupported method also ends here, such as DELETE on the state.
    return failure(404, QStringLiteral("no such control path"));
}
