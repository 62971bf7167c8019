/*
 * Turns the command line into the fields of TQAppOptions and into TQConfig settings, and later
 * answers first-start questions from those fields. parse() builds the parser from its own options
 * and the settings table, deals with errors, help and version, fills the fields and then applies
 * the settings. The password options name a file that firstLine() reads, so their argument is a
 * path and not the secret. An answer that was not given stays an empty optional, and the answer
 * methods return false for it so that the front end can ask in its own way.
 */
#include "app/options.h"

#include "core/config.h"
#include "core/credentials.h"
#include "core/log.h"

#include <QCommandLineParser>
#include <QFile>

namespace {
// The settings that point the program at the outside world; each is an
// option and an environment variable.
struct Setting
{
    // The long option name, without the leading dashes.
    const char *option;
    // Key for TQConfig::set(), shown in the help with VELMORA_ in front. Null marks a row whose
    // value is a file: parse() stores that file's first line as TQConfig::DevicePassword, so a
    // second row with null would write to the same setting.
    const char *name;
    // Placeholder for the value in the help. Since it is not empty, the parser also demands a
    // value after the option.
    const char *valueName;
    const char *help;
};

// A new setting needs just a row here: parse() makes the option, its help and the call to
// TQConfig::set() from it. The defaults in the help are plain text that nothing here applies, so
// they must be kept in step with the code that reads the setting.
const Setting settings[] = {
    {"sharing-port", TQConfig::SharingPort, "port", "Port of the sharing server and of the members called (default 10101)."},
    {"bind-address", TQConfig::BindAddress, "address", "Address the sharing server binds and calls from (default 0.0.0.0)."},
    {"device-http-port", TQConfig::DeviceHttpPort, "port", "The device's HTTP port (default 80)."},
    {"device-password-file", nullptr, "file", "File whose first line is the password of the device's CGI programs "
                                              "(VELMORA_DEVICE_PASSWORD; default: the saved one, else the factory one)."},
    {"host-addresses", TQConfig::HostAddresses, "list", "This computer's addresses, comma-separated (default: the interfaces')."},
    {"daemon-bus", TQConfig::DaemonBus, "bus", "Bus of velmorad: system, session or a bus address (default system)."},
    {"wifi-backend", TQConfig::WifiBackend, "name", "Wi-Fi facility: networkmanager or sim:<file> (default networkmanager)."},
    {"wifi-bus", TQConfig::WifiBus, "bus", "Bus of NetworkManager: system, session or an address (default system)."},
    {"wifi-scan-timeout", TQConfig::WifiScanTimeout, "ms", "Time limit of a Wi-Fi scan (default 15000)."},
    {"wifi-join-timeout", TQConfig::WifiJoinTimeout, "ms", "Time limit of joining a Wi-Fi network (default 45000)."},
    {"update-host", TQConfig::UpdateCheckHost, "host[:port]", "Host of the software update check."},
    {"data-dir", TQConfig::DataDir, "folder", "Folder of the settings store (default ~/.local/share/com.velmora.Velmora)."},
    {"scratch-dir", TQConfig::ScratchDir, "folder", "Folder for fetched copies and the client's receive box (default /var/tmp)."},
    {"device-wait-scale", TQConfig::DeviceWaitScale, "factor", "Scales the pauses kept for the device's sake (tests; default 1)."},
    {"device-timeout-scale", TQConfig::DeviceTimeoutScale, "factor", "Scales the device requests' time limits (tests; default 1)."},
    {"protocol-timeout-scale", TQConfig::ProtocolTimeoutScale, "factor", "Scales the sharing protocol's time limits (tests; default 1)."},
    {"reply-time-limit", TQConfig::ReplyTimeLimit, "ms", "Time limit of a whole listing, search or folder count of a member, before the scale above (default 120000)."},
    {"monitor-tick-ms", TQConfig::MonitorTick, "ms", "Length of one pass of the monitor loop (tests; default 1000)."},
    {"delivery-wait-days", TQConfig::DeliveryWaitDays, "days", "How long a message or multicast waits for a member that is away before it is given up (default 7)."},
    {"delivery-retry-ms", TQConfig::DeliveryRetryMs, "ms", "First pause between tries of a waiting delivery; it doubles up to 32 times (default 30000)."},
    {"folder-recheck-ms", TQConfig::FolderRecheckMs, "ms", "How often the focused pane lists a member's folder again; 0: only on F5 and when the window gains focus (default 5000)."},
    {"credential-service", TQCredentials::ServiceSetting, "name", "Keyring service of the saved secrets (default com.velmora.Velmora)."},
};

// nullopt means that the file could not be opened, with the reason in error. An empty file gives
// an empty string instead, which parse() takes as a value that was read.
std::optional<QString> firstLine(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QString line = QString::fromUtf8(file.readLine());
    // Strips line ends of either style, so a line "abc" ending in CR LF becomes "abc". Spaces at
    // the end stay and count as part of the pass phrase.
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    return line;
}
} // namespace

// The match is exact, case included: "mynet" and "own" both give OwnNetwork, while "Easy" gives
// nullopt, which parse() turns into an error.
std::optional<TQConnectionMode> TQAppOptions::modeFromName(const QString &name)
{
    if (name == QLatin1String("easy"))
        return TQConnectionMode::EasyConnection;
    if (name == QLatin1String("mynet") || name == QLatin1String("own"))
        return TQConnectionMode::OwnNetwork;
    if (name == QLatin1String("other"))
        return TQConnectionMode::OtherNetwork;
    if (name == QLatin1String("offline"))
        return TQConnectionMode::Offline;
    return std::nullopt;
}

// name is written on success alone, so after false the caller can pass it on unchanged to another
// way of asking.
bool TQAppOptions::answerAccount(QString &name) const
{
    if (!userName)
        return false;
    name = *userName;
    TQLog::info(QStringLiteral("window AccountSettingOnFirstStartUpWindow: user name %1").arg(name));
    return true;
}

// The checks look at trimmed text, but the values are handed over as they were read. Seven
// characters and a trailing space make a length of 8, yet count as 7 here and are refused.
bool TQAppOptions::answerOwnNetwork(QString &ssid, QString &password) const
{
    // The dialog's own rules: a name that is not blank, a pass phrase of at
    // least eight characters.
    if (!mynetSsid || !mynetPassword || mynetSsid->trimmed().isEmpty() || mynetPassword->trimmed().size() < 8) {
        // With neither option given, false is the normal result and nothing is logged. The error
        // is for a user who gave at least one of the two and would otherwise not learn why it was
        // not used.
        if (mynetSsid || mynetPassword)
            TQLog::error(QStringLiteral("the own network needs a name and a pass phrase of at least 8 characters"));
        return false;
    }
    ssid = *mynetSsid;
    password = *mynetPassword;
    // The log is told of the secret before the next line is written.
    TQLog::addSecret(password);
    TQLog::info(QStringLiteral("window NetworkSettingOnFirstStartUpWindow: own network %1").arg(ssid));
    return true;
}

// Writes 1 or leaves the argument alone; a false return never changes the caller's value.
bool TQAppOptions::answerClientNotice(int &notConfirmThisMessage) const
{
    if (!confirmClientNotice)
        return false;
    TQLog::info(QStringLiteral("window ClientSoftStartUpWindow: starting as the client software (not shown again)"));
    notConfirmThisMessage = 1;
    return true;
}

// The order of the steps matters. Parser errors come before --help, so an unknown option beside
// --help ends with the error, while a stray argument beside it still gets the help. The settings
// are applied last, after the checks of the other options; a failure among the settings themselves
// leaves those already set in place.
bool TQAppOptions::parse(const QStringList &arguments, QString &error, int &exitCode)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Velmora: shares the boxes of the Velmora device's disk with the other members of its network.\n"
        "With one device attached it runs as the server software, without one as the client software.\n"
        "Every setting below is also read from the environment as VELMORA_<NAME> (for example\n"
        "VELMORA_SHARING_PORT); an option wins over the environment.\n"
#ifdef VELMORA_GUI
        "Without --headless it opens its windows on the display (DISPLAY or WAYLAND_DISPLAY).\n"
#else
        "This build has no windows: run it with --headless.\n"
#endif
        "Exit status: 0 when the start-up succeeded (whatever ended the run later), 1 when it did not,\n"
        "2 for a wrong command line."));
    // QCommandLineParser::parse() does not act on these two by itself, as process() would, so both
    // are looked up by name below.
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption headlessOpt(QStringLiteral("headless"),
                                         QStringLiteral("Run without windows: questions answered from the options below, "
                                                        "alerts written to standard error."));
    const QCommandLineOption reportOpt(QStringLiteral("report"),
                                       QStringLiteral("With the windows: print the lines --headless prints on standard "
                                                      "output too (ready, members, boxes, changes, ended)."));
    const QCommandLineOption verboseOpt(QStringLiteral("verbose"), QStringLiteral("Copy every log line to standard error."));
    const QCommandLineOption exitOpt(QStringLiteral("exit-after-start"),
                                     QStringLiteral("End (orderly) as soon as the start-up has finished."));
    const QCommandLineOption userOpt(QStringLiteral("user-name"), QStringLiteral("First start: the user name to keep (the account window is not asked)."),
                                     QStringLiteral("name"));
    const QCommandLineOption ssidOpt(QStringLiteral("mynet-ssid"),
                                     QStringLiteral("First start (server software): the own network's name."),
                                     QStringLiteral("name"));
    const QCommandLineOption mynetPwOpt(QStringLiteral("mynet-password-file"),
                                        QStringLiteral("First start: file whose first line is the own network's pass phrase."),
                                        QStringLiteral("file"));
    const QCommandLineOption noticeOpt(QStringLiteral("no-client-notice"),
                                       QStringLiteral("Skip the client-start notice and tick \"do not show again\"."));
    const QCommandLineOption connectOpt(QStringLiteral("connect"),
                                        QStringLiteral("Once started, change the network: easy, mynet, other or offline."),
                                        QStringLiteral("target"));
    const QCommandLineOption connectSsidOpt(QStringLiteral("connect-ssid"),
                                            QStringLiteral("The network name for --connect mynet or other (without prefix)."),
                                            QStringLiteral("name"));
    const QCommandLineOption networkPwOpt(QStringLiteral("network-password-file"),
                                          QStringLiteral("File whose first line is the pass phrase the network property "
                                                         "dialog answers with (--connect mynet/other)."),
                                          QStringLiteral("file"));
    const QCommandLineOption setOpt(QStringLiteral("set"), QStringLiteral("Any setting NAME=VALUE (the names above, upper case)."),
                                    QStringLiteral("setting"));
    p.addOptions({headlessOpt, reportOpt, verboseOpt, exitOpt, userOpt, ssidOpt, mynetPwOpt, noticeOpt, connectOpt, connectSsidOpt,
                  networkPwOpt, setOpt});
    // Built in the order of the settings table, one option per row. The loop that applies them
    // uses the same index for both lists, so neither may be sorted or filtered alone.
    QList<QCommandLineOption> settingOptions;
    for (const Setting &s : settings) {
        const QString help = s.name ? QStringLiteral("%1 [VELMORA_%2]").arg(QLatin1String(s.help), QLatin1String(s.name))
                                    : QLatin1String(s.help);
        settingOptions.append(QCommandLineOption(QLatin1String(s.option), help, QLatin1String(s.valueName)));
    }
    p.addOptions(settingOptions);

    // Stands for the error returns that follow, which then need to fill in error alone. Help,
    // version and the successful end change it to 0, and main() chooses between standard output
    // and standard error by it.
    exitCode = 2;
    if (!p.parse(arguments)) {
        error = p.errorText();
        return false;
    }
    if (p.isSet(QStringLiteral("help"))) {
        // The options are read before the application object exists, so
        // the parser cannot know the program's name by itself.
        error = p.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("velmora"));
        exitCode = 0;
        return false;
    }
    if (p.isSet(QStringLiteral("version"))) {
        error = QStringLiteral("velmora %1").arg(QStringLiteral(VELMORA_VERSION));
        exitCode = 0;
        return false;
    }
    if (!p.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument: %1").arg(p.positionalArguments().first());
        return false;
    }
    headless = p.isSet(headlessOpt);
    // The headless front end makes its report in any case, so headless implies report.
    report = headless || p.isSet(reportOpt);
    verbose = p.isSet(verboseOpt);
    exitAfterStart = p.isSet(exitOpt);
    confirmClientNotice = p.isSet(noticeOpt);
    // isSet() tells an option that was not given from one given with an empty value; the first
    // leaves the optional empty.
    if (p.isSet(userOpt))
        userName = p.value(userOpt);
    if (p.isSet(ssidOpt))
        mynetSsid = p.value(ssidOpt);
    // The assignment sits inside the condition: firstLine() runs when the option was given, and an
    // empty optional from it means that error is filled in and the parse fails with exitCode 2.
    if (p.isSet(mynetPwOpt) && !(mynetPassword = firstLine(p.value(mynetPwOpt), error)))
        return false;
    if (p.isSet(networkPwOpt) && !(networkPassword = firstLine(p.value(networkPwOpt), error)))
        return false;
    if (p.isSet(connectOpt)) {
        connectMode = modeFromName(p.value(connectOpt));
        if (!connectMode) {
            error = QStringLiteral("--connect takes easy, mynet, other or offline, not \"%1\"").arg(p.value(connectOpt));
            return false;
        }
    }
    // An option that was not given yields an empty string here. For the own network, the headless
    // front end takes that as no name and keeps the one it was handed.
    connectSsid = p.value(connectSsidOpt);
    // Goes by the order of the table, not of the command line. For an option given twice, value()
    // returns the last one.
    for (int i = 0; i < settingOptions.size(); ++i) {
        if (!p.isSet(settingOptions[i]))
            continue;
        const Setting &s = settings[i];
        if (!s.name) {
            const auto password = firstLine(p.value(settingOptions[i]), error);
            if (!password)
                return false;
            TQConfig::set(TQConfig::DevicePassword, *password);
            continue;
        }
        TQConfig::set(s.name, p.value(settingOptions[i]));
    }
    // Applied after the options above and in the order given, so a --set that names the same
    // setting makes the later call to TQConfig::set().
    for (const QString &assignment : p.values(setOpt)) {
        const qsizetype eq = assignment.indexOf(u'=');
        // -1 means no equals sign and 0 an empty name; both are refused. For sharing_port=10102 eq
        // is 12, which gives the name SHARING_PORT and the value 10102. The first equals sign
        // splits, so A=b=c has the value b=c, and an empty value is let through.
        if (eq <= 0) {
            error = QStringLiteral("--set takes NAME=VALUE, not \"%1\"").arg(assignment);
            return false;
        }
        const QByteArray name = assignment.left(eq).toUpper().toLatin1();
        TQConfig::set(name.constData(), assignment.mid(eq + 1));
    }
    exitCode = 0;
    return true;
}
