#include "core/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>

namespace {

struct Sink
{
    QMutex lock;
    bool configured = false;
    QString path;
    QFile file;
    bool verbose = qEnvironmentVariableIntValue("VELMORA_VERBOSE") != 0;
    QSet<QString> secrets;
    QMap<int, TQLog::Observer> observers;
    int nextObserver = 1;

    void openIfNeeded()
    {
        if (!configured) {
            configured = true;
            path = qEnvironmentVariableIsSet("VELMORA_LOG_FILE")
                       ? qEnvironmentVariable("VELMORA_LOG_FILE")
                       : TQLog::defaultLogFile();
        }
        if (path.isEmpty() || file.isOpen())
            return;
        QDir().mkpath(QFileInfo(path).absolutePath());
        file.setFileName(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            path.clear(); // no log file rather than one error per line
    }

    QString mask(QString text) const
    {
        for (const QString &s : secrets)
            text.replace(s, QStringLiteral("********"));
        return text;
    }
};

Sink &sink()
{
    static Sink s;
    return s;
}

} // namespace

void TQLog::debug(const QString &text) { logging(QStringLiteral("debug"), text); }
void TQLog::info(const QString &text) { logging(QStringLiteral("info "), text); }
void TQLog::error(const QString &text) { logging(QStringLiteral("error"), text); }

void TQLog::logging(const QString &tag, const QString &text)
{
    Sink &s = sink();
    QList<Observer> observers;
    QString masked;
    {
        QMutexLocker locker(&s.lock);
        s.openIfNeeded();
        masked = s.mask(text);
        const QByteArray line = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                                 + QStringLiteral(" [") + tag + QStringLiteral("] ") + masked + u'\n')
                                    .toUtf8();
        if (s.file.isOpen()) {
            s.file.write(line);
            s.file.flush();
        }
        if (s.verbose) {
            std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
            std::fflush(stderr);
        }
        observers = s.observers.values();
    }
    for (const Observer &o : observers)
        o(tag, masked);
}

void TQLog::setLogFile(const QString &path)
{
    Sink &s = sink();
    QMutexLocker locker(&s.lock);
    s.configured = true;
    s.file.close();
    s.path = path;
}

QString TQLog::logFile()
{
    Sink &s = sink();
    QMutexLocker locker(&s.lock);
    s.openIfNeeded();
    return s.path;
}

QString TQLog::defaultLogFile()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/velmora/velmora.log");
}

void TQLog::setVerbose(bool on)
{
    Sink &s = sink();
    QMutexLocker locker(&s.lock);
    s.verbose = on;
}

void TQLog::addSecret(const QString &secret)
{
    if (secret.isEmpty())
        return;
    Sink &s = sink();
    QMutexLocker locker(&s.lock);
    s.secrets.insert(secret);
}

int TQLog::addObserver(Observer observer)
{
    Sink &s = sink();
    QMutexLocker locker(&s.lock);
    const int id = s.nextObserver++;
    s.observers.insert(id, std::move(observer));
    return id;
}

void TQLog::removeObserver(int id)
{
    Sink &s = sink();
    QMutexLocker locker(&s.lock);
    s.observers.remove(id);
}
