#pragma once

#include "core/config.h"
#include "core/credentials.h"

#include <QCoreApplication>
#include <QString>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>

// Gives the test program the application object that the keychain's event
// loop needs. Include it in one test file per program.
class TQTestApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
    }
    // Torn down before static destruction begins, where Qt can no longer
    // clean up after itself.
    void TearDown() override
    {
        TQCredentials::shutdown();
        m_app.reset();
    }

private:
    int m_argc = 1;
    char m_name[16] = "velmora-test";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

inline ::testing::Environment *const velmoraTestApplication =
    ::testing::AddGlobalTestEnvironment(new TQTestApplication);

// The Secret Service is only there inside the private session of
// scripts/test (scripts/lib/private-session).
inline bool keyringReachable() { return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"); }

#define VELMORA_REQUIRE_KEYRING()                                                               \
    do {                                                                                         \
        if (!keyringReachable())                                                                 \
            GTEST_SKIP() << "no D-Bus session bus: run through scripts/test, which starts a "   \
                            "private one with gnome-keyring";                                    \
    } while (0)

// A keychain service of its own for each test, so that tests running at the
// same time never see each other's secrets.
inline void useOwnKeychainService()
{
    static std::atomic<int> n{0};
    TQConfig::set(TQCredentials::ServiceSetting,
                  QStringLiteral("com.velmora.Velmora.test-%1-%2")
                      .arg(QCoreApplication::applicationPid())
                      .arg(++n));
    TQCredentials::resetForTesting();
}
