/*
 * Turns the command line into a TQSimOptions, starts one TQSimEmulator with it and then stays in
 * the Qt event loop, where requests are served. Standard output carries what a calling script
 * needs, the port and the device list, while the error messages written here go to standard error.
 * The exit code is 2 for a --listen or --port value that cannot be read and 1 when the emulator
 * does not start.
 */
#include "tools/device-sim/emulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QCoreApplication::setApplicationName(QStringLiteral("velmora-device-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Emulates the CGI programs of Velmora devices over HTTP. Prints the bound port on the "
        "first line of standard output, then one line per device; logs to standard error."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address (or ADDRESS:PORT) of the first device."),
                                    QStringLiteral("address"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port of every device; 0 picks a free one (default)."),
                                  QStringLiteral("port"));
    const QCommandLineOption scenario(QStringLiteral("scenario"),
                                      QStringLiteral("JSON file with the initial state and faults."),
                                      QStringLiteral("file"));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Device password (user \"admin\")."),
                                      QStringLiteral("password"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Log nothing."));
    parser.addOptions({listen, port, scenario, password, quiet});
    // Ends the program itself on --help, --version or an unknown option, so the code below sees
    // only the options declared above.
    parser.process(app);

    TQSimOptions options;
    options.scenarioFile = parser.value(scenario);
    options.quiet = parser.isSet(quiet);
    // Copied only when given, so that the default held by the options struct otherwise stays.
    if (parser.isSet(password))
        options.password = parser.value(password);
    // Read before --port, because the ADDRESS:PORT form fills options.port too; when both are
    // given, --port wins.
    if (parser.isSet(listen)
        && !simSplitListen(parser.value(listen), options.listen, options.port)) {
        std::fprintf(stderr, "velmora-device-sim: bad --listen value\n");
        return 2;
    }
    if (parser.isSet(port)) {
        bool ok = false;
        const uint value = parser.value(port).toUInt(&ok);
        // The conversion accepts numbers beyond 16 bits, so the range is checked as well: without
        // it the cast below would turn 70000 into 4464.
        if (!ok || value > 65535) {
            std::fprintf(stderr, "velmora-device-sim: bad --port value\n");
            return 2;
        }
        options.port = quint16(value);
    }

    TQSimEmulator emulator;
    QString error;
    if (!emulator.start(options, error)) {
        std::fprintf(stderr, "velmora-device-sim: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // Asked of the emulator and not of the options, since with port 0 the system picks the number.
    std::printf("%u\n", unsigned(emulator.port()));
    for (int i = 0; i < emulator.serverCount(); ++i) {
        const TQSimDevice &device = emulator.server(i).device();
        std::printf("listening %s:%u %s\n", device.address.toLocal8Bit().constData(),
                    unsigned(emulator.port()), device.name.toLocal8Bit().constData());
    }
    // Output to a pipe is normally held back until its buffer fills, and exec does not return
    // while the emulator runs; without the flush a waiting caller might not see the port.
    std::fflush(stdout);
    return app.exec();
}
