#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <memory>

class TQSimBackend;

// What the simulated backend shows beside ServerProtocol, at "/Simulator":
// its route table, for tests and the demo to look at.
class TQSimulatorService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.velmora.Velmorad.Simulator")

public:
    explicit TQSimulatorService(std::shared_ptr<TQSimBackend> backend, QObject *parent = nullptr)
        : QObject(parent), m_backend(std::move(backend))
    {
    }
    void setBackend(std::shared_ptr<TQSimBackend> backend) { m_backend = std::move(backend); }

public Q_SLOTS:
    Q_SCRIPTABLE QStringList routeTable();

private:
    std::shared_ptr<TQSimBackend> m_backend;
};
