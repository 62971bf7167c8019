#pragma once

#include "core/kinds.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the command line of velmora says: the settings that point it at the
// outside world (each also an environment variable VELMORA_<NAME>) and the
// answers the headless front end gives in place of the windows.
struct TQAppOptions
{
    bool headless = false;
    bool report = false;                      // the report lines with the windows too (--report)
    bool verbose = false;
    bool exitAfterStart = false;

    // First-start answers.
    std::optional<QString> userName;
    std::optional<QString> mynetSsid;
    std::optional<QString> mynetPassword;     // read from --mynet-password-file
    bool confirmClientNotice = false;         // --no-client-notice ticks "do not show again"

    // The network target to change to once started (--connect), and the
    // pass phrase the network property dialog answers with.
    std::optional<TQConnectionMode> connectMode;
    QString connectSsid;
    std::optional<QString> networkPassword;   // read from --network-password-file

    // The first-start answers the command line gives, for either front end:
    // false when it gives none (or one the dialog would refuse), and the
    // front end then asks as it would without them.
    bool answerAccount(QString &userName) const;
    bool answerOwnNetwork(QString &ssid, QString &password) const;
    // The client-start notice: answered when --no-client-notice was given.
    bool answerClientNotice(int &notConfirmThisMessage) const;

    // Parses the arguments and applies the settings (TQConfig::set). False
    // with the message in error (or the help text, with exitCode 0).
    bool parse(const QStringList &arguments, QString &error, int &exitCode);

    static std::optional<TQConnectionMode> modeFromName(const QString &name);
};
