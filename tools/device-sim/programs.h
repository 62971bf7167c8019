#pragma once

#include "tools/device-sim/simworld.h"
#include "tools/device-sim/xmlreply.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

// What a CGI program answers: the reply document and, for the setting
// programs, the change it makes. The server applies the change at once or,
// when the device has an apply delay, after it.
struct TQSimOutcome
{
    bool found = true;               // false: no such program (404)
    bool needsAuth = true;           // the update check is not a device program
    TQSimElement reply{QStringLiteral("response")};
    std::function<void()> change;
};

// The device's CGI programs, by the name under "/goform/", and the update
// check "vercheck.php".
class TQSimPrograms
{
public:
    static QStringList names();
    // The program a request path names, or empty.
    static QString programOf(const QByteArray &path);

    static TQSimOutcome handle(TQSimWorld &world, TQSimDevice &device, const QString &program,
                               const QMap<QString, QString> &fields);
};

// Integer codes of the setting requests, and the names the device reports.
QString simAuthName(int code);
QString simEncName(const QString &auth, int code);
