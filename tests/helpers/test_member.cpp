// A sharing member in a process of its own, so that a test can talk to two
// members with different drive folders (the drive path is process-wide).
//
//   velmora_test_member --bind ADDRESS --port N --drive FOLDER
//
// Prints "ready" once the server accepts connections and serves until its
// standard input closes.
#include "core/config.h"
#include "core/log.h"
#include "protocol/server.h"
#include "tests/helpers/testmember.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QString bind = QStringLiteral("127.0.0.1"), drive;
    int port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == "--bind")
            bind = value;
        else if (key == "--port")
            port = value.toInt();
        else if (key == "--drive")
            drive = value;
    }
    if (drive.isEmpty()) {
        std::fprintf(stderr, "usage: velmora_test_member --bind ADDRESS --port N --drive FOLDER\n");
        return 2;
    }
    TQLog::setLogFile(QString());
    TQConfig::set(TQConfig::BindAddress, bind);
    TQConfig::set(TQConfig::SharingPort, QString::number(port));
    becomeServerMember(drive);
    TQServer server;
    try {
        server.startWithPort(port);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("ready %d\n", server.port());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    server.stop();
    return 0;
}
