/*
 * Reads and writes the faults that the server applies to its replies, as one object of fault
 * settings per program name. Reading is strict about field names and about values that must come
 * from a fixed set, and stops at the first error with a message. Writing leaves out most settings
 * that are at their defaults, and its result can be read back.
 */
#include "tools/device-sim/simfault.h"

#include <QJsonArray>

// Must grow with the struct: a field missing here is refused by fromJson even if the code below
// reads it.
static const QStringList knownKeys = {
    QStringLiteral("delayMs"), QStringLiteral("httpStatus"), QStringLiteral("status"),
    QStringLiteral("omit"),    QStringLiteral("set"),        QStringLiteral("malformed"),
    QStringLiteral("bare"),    QStringLiteral("close"),      QStringLiteral("stallMs"),
    QStringLiteral("times")};

std::optional<TQSimFault> TQSimFault::fromJson(const QJsonObject &json, QString &error)
{
    for (const QString &key : json.keys()) {
        if (!knownKeys.contains(key)) {
            error = QStringLiteral("unknown fault field \"%1\"").arg(key);
            return std::nullopt;
        }
    }
    TQSimFault fault;
    fault.delayMs = json.value(QLatin1String("delayMs")).toInt(0);
    fault.httpStatus = json.value(QLatin1String("httpStatus")).toInt(0);
    // Tested with contains because an absent status and an empty one differ: the empty one does
    // replace the text. Going through QVariant lets a scenario write 1 as well as "1".
    if (json.contains(QLatin1String("status")))
        fault.status = json.value(QLatin1String("status")).toVariant().toString();
    for (const auto &name : json.value(QLatin1String("omit")).toArray())
        fault.omit << name.toString();
    const QJsonObject set = json.value(QLatin1String("set")).toObject();
    for (auto it = set.begin(); it != set.end(); ++it)
        fault.set.insert(it.key(), it.value().toVariant().toString());
    fault.malformed = json.value(QLatin1String("malformed")).toBool(false);
    fault.bare = json.value(QLatin1String("bare")).toBool(false);
    fault.close = json.value(QLatin1String("close")).toString();
    fault.stallMs = json.value(QLatin1String("stallMs")).toInt(0);
    // An absent count gives -1, no limit. A count of 0 is accepted, and the server discards such a
    // fault without applying it.
    fault.times = json.value(QLatin1String("times")).toInt(-1);
    if (!fault.close.isEmpty() && fault.close != QLatin1String("before")
        && fault.close != QLatin1String("middle")) {
        error = QStringLiteral("fault \"close\" must be \"before\" or \"middle\"");
        return std::nullopt;
    }
    // Zero means no override; other values must lie between 100 and 599, so that the status line
    // has a three-digit code.
    if (fault.httpStatus != 0 && (fault.httpStatus < 100 || fault.httpStatus > 599)) {
        error = QStringLiteral("fault \"httpStatus\" out of range");
        return std::nullopt;
    }
    return fault;
}

QJsonObject TQSimFault::toJson() const
{
    QJsonObject json;
    if (delayMs) json.insert(QLatin1String("delayMs"), delayMs);
    if (httpStatus) json.insert(QLatin1String("httpStatus"), httpStatus);
    // Tests whether a status was given, not its text, so an empty status survives being written
    // and read back.
    if (status) json.insert(QLatin1String("status"), *status);
    if (!omit.isEmpty()) json.insert(QLatin1String("omit"), QJsonArray::fromStringList(omit));
    if (!set.isEmpty()) {
        QJsonObject texts;
        for (auto it = set.begin(); it != set.end(); ++it)
            texts.insert(it.key(), it.value());
        json.insert(QLatin1String("set"), texts);
    }
    if (malformed) json.insert(QLatin1String("malformed"), true);
    if (bare) json.insert(QLatin1String("bare"), true);
    if (!close.isEmpty()) json.insert(QLatin1String("close"), close);
    if (stallMs) json.insert(QLatin1String("stallMs"), stallMs);
    // Written even at its default, so that a reader of the state can see how many requests are
    // left.
    json.insert(QLatin1String("times"), times);
    return json;
}

std::optional<TQSimFaults> simFaultsFromJson(const QJsonObject &json, QString &error)
{
    TQSimFaults faults;
    for (auto it = json.begin(); it != json.end(); ++it) {
        // Brings the key to the form that programOf returns, because the server looks faults up by
        // that name: "/goform/ARVENDAL_CGI_RADIO_ONOFF_GET" loses its prefix and "/vercheck.php"
        // its slash. "*" stays as it is.
        QString program = it.key();
        if (program.startsWith(QLatin1String("/goform/")))
            program = program.mid(8);
        else if (program.startsWith(u'/'))
            program = program.mid(1);
        const auto fault = TQSimFault::fromJson(it.value().toObject(), error);
        if (!fault) {
            // Puts the program in front, as fromJson knows only the field and not whose fault it
            // was reading.
            error = program + QLatin1String(": ") + error;
            return std::nullopt;
        }
        // Two spellings of one program end up under the same key, and the one read later replaces
        // the other.
        faults.insert(program, *fault);
    }
    return faults;
}

QJsonObject simFaultsToJson(const TQSimFaults &faults)
{
    QJsonObject json;
    for (auto it = faults.begin(); it != faults.end(); ++it)
        json.insert(it.key(), it.value().toJson());
    return json;
}
