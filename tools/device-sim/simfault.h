#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// A fault injected into the replies of one CGI program. Several can act at
// once (a delay before a cut-short reply, say); "times" limits how many
// requests it spoils before it goes away (-1: every request).
struct TQSimFault
{
    int delayMs = 0;                 // wait before answering
    int httpStatus = 0;              // answer this status instead (401, 500, ...)
    std::optional<QString> status;   // text of "status" instead of "0"
    QStringList omit;                // element names left out, at any depth
    QMap<QString, QString> set;      // texts of reply elements replaced or added
    bool malformed = false;          // the document is not well-formed
    bool bare = false;               // no status line and no header block
    QString close;                   // "before": close without a byte; "middle": after half the body
    int stallMs = 0;                 // pause after half the body, then the rest
    int times = -1;

    static std::optional<TQSimFault> fromJson(const QJsonObject &json, QString &error);
    QJsonObject toJson() const;
};

// Faults by program name ("ARVENDAL_CGI_APMODE_GET", "vercheck.php", or
// "*" for every program).
using TQSimFaults = QMap<QString, TQSimFault>;

std::optional<TQSimFaults> simFaultsFromJson(const QJsonObject &json, QString &error);
QJsonObject simFaultsToJson(const TQSimFaults &faults);
