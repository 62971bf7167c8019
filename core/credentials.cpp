#include "core/credentials.h"
#include "core/text.h"

#include "core/alert.h"
#include "core/config.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <qt6keychain/keychain.h>

namespace {

QString serviceName()
{
    return TQConfig::string(TQCredentials::ServiceSetting, QStringLiteral("com.velmora.Velmora"));
}
const QString factoryDevicePassword = QStringLiteral("lumbrake");

// A desktop keyring may ask the user to unlock it; the caller waits that
// long at most before the storage counts as unreachable.
constexpr auto jobLimit = std::chrono::seconds(120);

struct Outcome
{
    QKeychain::Error error = QKeychain::OtherError;
    QString errorString = QStringLiteral("the credential storage did not answer");
    QString text;
};

struct PendingJob
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    Outcome outcome;
};

// QtKeychain's job queue is not safe across threads and its answers arrive
// through an event loop, so every job runs on this one thread.
class KeychainThread
{
public:
    ~KeychainThread() { stop(); }

    Outcome run(const std::function<QKeychain::Job *()> &make)
    {
        // Without an application object no event loop runs the jobs.
        if (!QCoreApplication::instance())
            return {QKeychain::OtherError, QStringLiteral("no application object"), QString()};
        QObject *context = ensureStarted();
        auto pending = std::make_shared<PendingJob>();
        QMetaObject::invokeMethod(
            context,
            [pending, make] {
                QKeychain::Job *job = make();
                job->setAutoDelete(true);
                job->setInsecureFallback(false);
                QObject::connect(job, &QKeychain::Job::finished, job, [pending](QKeychain::Job *j) {
                    Outcome o;
                    o.error = j->error();
                    o.errorString = j->errorString();
                    if (auto *r = qobject_cast<QKeychain::ReadPasswordJob *>(j))
                        o.text = r->textData();
                    std::lock_guard<std::mutex> g(pending->lock);
                    pending->outcome = o;
                    pending->finished = true;
                    pending->done.notify_all();
                });
                job->start();
            },
            Qt::QueuedConnection);
        std::unique_lock<std::mutex> g(pending->lock);
        pending->done.wait_for(g, jobLimit, [&] { return pending->finished; });
        return pending->outcome;
    }

    void stop()
    {
        QMutexLocker l(&m_lock);
        if (!m_thread)
            return;
        m_thread->quit();
        m_thread->wait();
        delete m_context;
        m_context = nullptr;
        m_thread.reset();
    }

private:
    QObject *ensureStarted()
    {
        QMutexLocker l(&m_lock);
        if (!m_thread) {
            m_thread = std::make_unique<QThread>();
            m_thread->setObjectName(QStringLiteral("keychain"));
            m_context = new QObject;
            m_context->moveToThread(m_thread.get());
            m_thread->start();
        }
        return m_context;
    }

    QMutex m_lock;
    std::unique_ptr<QThread> m_thread;
    QObject *m_context = nullptr;
};

KeychainThread &keychain()
{
    static KeychainThread t;
    return t;
}

struct MemoryStore
{
    QMutex lock;
    QHash<QString, QString> secrets;
    std::atomic<bool> told{false};
};

MemoryStore &memory()
{
    static MemoryStore m;
    return m;
}

void tellOnce(const QString &why)
{
    if (memory().told.exchange(true))
        return;
    TQLog::error(QStringLiteral("credential storage unavailable: %1").arg(why));
    TQAlert::error(QT_TRANSLATE_NOOP("core", "エラー"),
                   QT_TRANSLATE_NOOP("core", "パスワードを安全に保存できるキーリングが見つかりません。"),
                   QString(), QString(), QString(),
                   TQText(QT_TRANSLATE_NOOP("core", "パスワードはこのソフトウェアを終了するまでの間だけ記憶され、"
                                  "ファイルには保存されません。(%1)"))
                       .arg(why));
}

Outcome writeJob(const QString &key, const QString &value)
{
    return keychain().run([key, value, service = serviceName()] {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setTextData(value);
        return job;
    });
}

} // namespace

TQCredentials::ReadResult TQCredentials::read(const QString &key)
{
    const Outcome o = keychain().run([key, service = serviceName()] {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setKey(key);
        return job;
    });
    ReadResult r;
    if (o.error == QKeychain::NoError) {
        r.ok = true;
        r.value = o.text;
        TQLog::addSecret(o.text);
    } else if (o.error == QKeychain::EntryNotFound) {
        r.ok = true;
    } else {
        r.error = o.errorString;
    }
    return r;
}

std::optional<QString> TQCredentials::value(const QString &key)
{
    const ReadResult r = read(key);
    if (r.value)
        return r.value;
    MemoryStore &m = memory();
    QMutexLocker l(&m.lock);
    auto it = m.secrets.constFind(key);
    if (it != m.secrets.constEnd())
        return *it;
    return std::nullopt;
}

bool TQCredentials::writePersistent(const QString &key, const QString &value, QString *error)
{
    TQLog::addSecret(value);
    const Outcome o = writeJob(key, value);
    if (o.error != QKeychain::NoError && error)
        *error = o.errorString;
    return o.error == QKeychain::NoError;
}

TQCredentials::Where TQCredentials::write(const QString &key, const QString &value)
{
    TQLog::addSecret(value);
    const Outcome o = writeJob(key, value);
    MemoryStore &m = memory();
    if (o.error == QKeychain::NoError) {
        QMutexLocker l(&m.lock);
        m.secrets.remove(key);
        return Where::Keychain;
    }
    {
        QMutexLocker l(&m.lock);
        m.secrets.insert(key, value);
    }
    tellOnce(o.errorString);
    return Where::Memory;
}

bool TQCredentials::remove(const QString &key)
{
    {
        MemoryStore &m = memory();
        QMutexLocker l(&m.lock);
        m.secrets.remove(key);
    }
    const Outcome o = keychain().run([key, service = serviceName()] {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setKey(key);
        return job;
    });
    return o.error == QKeychain::NoError || o.error == QKeychain::EntryNotFound;
}

QString TQCredentials::devicePassword()
{
    const QString given = TQConfig::string("DEVICE_PASSWORD");
    if (!given.isEmpty()) {
        TQLog::addSecret(given);
        return given;
    }
    return value(QLatin1String(DevicePasswordKey)).value_or(factoryDevicePassword);
}

TQCredentials::Where TQCredentials::setDevicePassword(const QString &password)
{
    return write(QLatin1String(DevicePasswordKey), password);
}

void TQCredentials::shutdown() { keychain().stop(); }

void TQCredentials::resetForTesting()
{
    MemoryStore &m = memory();
    QMutexLocker l(&m.lock);
    m.secrets.clear();
    m.told = false;
}
