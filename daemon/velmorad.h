#pragma once

#include "daemon/daemonconfig.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class QSocketNotifier;
class TQCredentialSource;
class TQServerProtocolService;
class TQSimulatorService;

// The daemon: reads its configuration and options, takes its name on the
// bus, serves ServerProtocol, reloads on SIGHUP and ends on SIGTERM/SIGINT.
// Tells systemd when it is ready and while it reloads.
class TQVelmorad : public QObject
{
    Q_OBJECT

public:
    TQVelmorad();
    ~TQVelmorad() override;

    // Answers the exit status when the daemon must not run (bad options,
    // the name already taken), or nothing when it is serving.
    std::optional<int> start(const QStringList &arguments);
    void reload();

private:
    bool parse(const QStringList &arguments, std::optional<int> &exitCode);
    bool configure(TQDaemonConfig &config) const;
    bool connectBus();
    void install(const TQDaemonConfig &config);
    void onSignal();

    QString m_configPath = TQDaemonConfig::defaultPath();
    bool m_configGiven = false;
    QList<QPair<QString, QString>> m_overrides; // from the options, in order
    TQDaemonConfig m_config;
    std::optional<QDBusConnection> m_bus;
    std::shared_ptr<TQCredentialSource> m_credentials;
    std::unique_ptr<TQServerProtocolService> m_service;
    std::unique_ptr<TQSimulatorService> m_simulator;
    QSocketNotifier *m_signals = nullptr;
};
