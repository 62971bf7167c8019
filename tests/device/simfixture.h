/*
 * A test calls startSim first, because only then is the port known that the client's configuration
 * and the control requests share. It then runs client code and inspects the outcome through the
 * emulator's control paths and the list of recorded waits. A mutex guards that list, so waits may
 * be recorded on a thread other than the test's. TearDown undoes the setup in reverse, with the
 * sandbox last.
 */
#pragma once

#include "core/config.h"
#include "device/devicewait.h"
#include "tests/support/sandbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <curl/curl.h>
#include <chrono>
#include <memory>

// Runs the device emulator for one test: a scenario file in the sandbox,
// one port shared by every emulated device, that port as the device port
// of the client, time limits shortened, and the settling waits recorded
// instead of spent.
class DeviceSimTest : public SandboxedTest
{
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps references to argc and argv, so they must live as long as it
        // does. The application is created once per process and stays for later suites.
        static int argc = 1;
        static char name[] = "device_test";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    void SetUp() override
    {
        SandboxedTest::SetUp();
        // A device request's 30 s become 600 ms.
        TQConfig::set(TQConfig::DeviceTimeoutScale, QStringLiteral("0.02"));
        // The recorder returns at once, so a wait costs no time but can still be checked by length
        // and order.
        TQDeviceWait::setSleeper([this](std::chrono::milliseconds ms) {
            QMutexLocker locker(&m_waitLock);
            m_waits << ms;
        });
    }

    void TearDown() override
    {
        // The recorder captures this fixture, so it has to go before the object does.
        TQDeviceWait::setSleeper({});
        if (m_sim) {
            // The emulator gets five seconds to end by itself before it is killed. The wait after
            // that collects a killed process, so that QProcess is not destroyed while it still
            // runs.
            m_sim->terminate();
            if (!m_sim->waitForFinished(5000))
                m_sim->kill();
            m_sim->waitForFinished(5000);
        }
        SandboxedTest::TearDown();
    }

    void startSim(const QJsonObject &scenario)
    {
        const QString file = pathIn(QStringLiteral("scenario.json"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(scenario).toJson());
        // Closing flushes the scenario to disk before the emulator is started to read it.
        out.close();
        m_sim = std::make_unique<QProcess>();
        // Error output goes straight to the test log, which leaves standard output for the line
        // with the port.
        m_sim->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_sim->start(QStringLiteral(VELMORA_BINARY_DIR "/tools/device-sim/velmora-device-sim"),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--scenario"), file});
        // Port 0 lets the emulator choose. Output may arrive in pieces, so the loop waits for a
        // whole line; half a line would give a wrong port number.
        while (!m_sim->canReadLine())
            ASSERT_TRUE(m_sim->waitForReadyRead(10000)) << "the emulator did not come up";
        m_port = m_sim->readLine().trimmed().toInt();
        ASSERT_GT(m_port, 0);
        TQConfig::set(TQConfig::DeviceHttpPort, QString::number(m_port));
    }

    int port() const { return m_port; }

    QList<std::chrono::milliseconds> waits() const
    {
        QMutexLocker locker(&m_waitLock);
        return m_waits;
    }
    void clearWaits()
    {
        QMutexLocker locker(&m_waitLock);
        m_waits.clear();
    }

    // One request to the emulator's control paths of the device at address.
    QJsonDocument control(const char *method, const QString &address, const QString &path,
                          const QJsonObject &body = {})
    {
        CURL *curl = curl_easy_init();
        const QByteArray url = QStringLiteral("http://%1:%2%3").arg(address).arg(m_port).arg(path).toUtf8();
        // curl does not copy the body given as CURLOPT_POSTFIELDS, so this array must live until
        // the transfer is over.
        const QByteArray data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        QByteArray reply;
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        // Only PUT sends the body; for other methods the argument is ignored.
        if (QByteArray(method) == "PUT") {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data.constData());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(data.size()));
        }
        // The plus sign turns the lambda into a plain function pointer, which the variadic
        // curl_easy_setopt needs. Returning less than s * n would make curl abort the transfer.
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char *p, size_t s, size_t n, void *out) {
            static_cast<QByteArray *>(out)->append(p, qsizetype(s * n));
            return s * n;
        });
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
        const CURLcode rc = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        // These checks do not stop the test. After a failed transfer the caller gets whatever the
        // reply parses to, a null document if it is not JSON.
        EXPECT_EQ(rc, CURLE_OK) << url.constData();
        EXPECT_EQ(status, 200) << url.constData() << " " << reply.constData();
        return QJsonDocument::fromJson(reply);
    }

    QJsonObject state(const QString &address) { return control("GET", address, QStringLiteral("/__sim/state")).object(); }
    void setFaults(const QString &address, const QJsonObject &faults)
    {
        control("PUT", address, QStringLiteral("/__sim/faults"), faults);
    }
    void clearFaults(const QString &address) { control("DELETE", address, QStringLiteral("/__sim/faults")); }
    QJsonArray requests(const QString &address, const QString &program = {})
    {
        const QString query = program.isEmpty() ? QString() : QStringLiteral("?program=") + program;
        return control("GET", address, QStringLiteral("/__sim/requests") + query).array();
    }
    void forgetRequests(const QString &address) { control("DELETE", address, QStringLiteral("/__sim/requests")); }

private:
    std::unique_ptr<QProcess> m_sim;
    int m_port = 0;
    // Mutable so that the const waits() can lock it.
    mutable QMutex m_waitLock;
    QList<std::chrono::milliseconds> m_waits;
};
