#pragma once

#include "tools/device-sim/simserver.h"
#include "tools/device-sim/simworld.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// What the command line asks for.
struct TQSimOptions
{
    QString listen;                  // address of the first device; empty: as the scenario says
    std::optional<quint16> port;     // one port for every device; 0 picks a free one
    QString scenarioFile;
    std::optional<QString> password; // the device password; wins over the scenario's
    bool quiet = false;
};

// The whole emulator: the world and one listener per device. Every device
// listens on the same port at its own address, as the devices of one
// network all answer on the same port at their own addresses.
class TQSimEmulator : public QObject
{
public:
    explicit TQSimEmulator(QObject *parent = nullptr) : QObject(parent) {}

    bool start(const TQSimOptions &options, QString &error);
    quint16 port() const;
    TQSimWorld &world() { return m_world; }
    int serverCount() const { return int(m_servers.size()); }
    TQSimServer &server(int index) { return *m_servers[size_t(index)]; }

private:
    TQSimWorld m_world;
    std::vector<std::unique_ptr<TQSimServer>> m_servers;
};

// "ADDRESS" or "ADDRESS:PORT".
bool simSplitListen(const QString &text, QString &address, std::optional<quint16> &port);
