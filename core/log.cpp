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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Standard error is the journal when systemd says so: JOURNAL_STREAM holds
// the device and inode of the stream it connected, and standard error is
// still that stream (not one redirected by a child's caller).
bool stderrIsJournal()
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = stream.indexOf(':');
    if (colon <= 0)
        return false;
    bool okDevice = false, okInode = false;
    const qulonglong device = stream.left(colon).toULongLong(&okDevice);
    const qulonglong inode = stream.mid(colon + 1).toULongLong(&okInode);
    struct stat st{};
    return okDevice && okInode && ::fstat(STDERR_FILENO, &st) == 0 && qulonglong(st.st_dev) == device
           && qulonglong(st.st_ino) == inode;
}

struct Sink
{
    QMutex lock;
    // Lines to the journal carry the sd-daemon priority prefix instead of
    // a time stamp and a tag: the journal stamps them and files them by
    // priority (journalctl -p err).
    const bool journal = stderrIsJournal();
    bool configured = false;
    QString path;
    QFile file;
    TQLog::Level stderrLevel = qEnvironmentVariableIntValue("VELMORA_VERBOSE") != 0 ? TQLog::Debug : TQLog::Nothing;
    QSet<QString> secrets;
    QMap<int, TQLog::Observer> observers;
    int nextObserver = 1;

    void openIfNeeded()
    {
        // The environment is consulted once, at first use, and not at all after setLogFile(). A
        // variable set to empty text gives an empty path, so no file.
        if (!configured) {
            configured = true;
            path = qEnvironmentVariableIsSet("VELMORA_LOG_FILE")
                       ? qEnvironmentVariable("VELMORA_LOG_FILE")
                       : TQLog::defaultLogFile();
        }
        if (path.isEmpty() || file.isOpen())
            return;
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The log names members, files and addresses: its owner's alone,
        // whatever the umask. The mode is given at creation, so there is no
        // moment at which another user could open it.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        // The mode given to open() applies only to a file it creates, so fchmod() also narrows one
        // that already existed. Once file.open() succeeds, the QFile owns fd and closes it.
        if (fd < 0 || ::fchmod(fd, 0600) != 0 || !file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                                                             QFileDevice::AutoCloseHandle)) {
            if (fd >= 0 && !file.isOpen())
                ::close(fd);
            path.clear(); // no log file rather than one error per line
        }
    }

    // Past the size limit the file moves aside (velmora.log.1, .2, ...),
    // the oldest one dropped, and a new one begins.
    void rotateIfNeeded()
    {
        if (!file.isOpen() || file.size() < TQLog::kMaxFileSize)
            return;
        file.close();
        // With three kept files, .3 is removed, .2 becomes .3, .1 becomes .2, then the live file
        // becomes .1. The order matters because QFile::rename() does not overwrite an existing
        // target.
        QFile::remove(path + u'.' + QString::number(TQLog::kKeptFiles));
        for (int i = TQLog::kKeptFiles - 1; i >= 1; --i)
            QFile::rename(path + u'.' + QString::number(i), path + u'.' + QString::number(i + 1));
        QFile::rename(path, path + QStringLiteral(".1"));
        openIfNeeded();
    }

    QString mask(QString text) const
    {
        for (const QString &s : secrets)
            text.replace(s, QStringLiteral("********"));
        return text;
    }
};

TQLog::Level levelOf(const QString &tag)
{
    if (tag == QLatin1String("debug"))
        return TQLog::Debug;
    return tag == QLatin1String("error") ? TQLog::Error : TQLog::Info;
}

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
        // A line that nothing takes is not made: the server logs each
        // command it serves at the debug level.
        if (!s.file.isOpen() && levelOf(tag) < s.stderrLevel && s.observers.isEmpty())
            return;
        masked = s.mask(text);
        const QByteArray line = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                                 + QStringLiteral(" [") + tag + QStringLiteral("] ") + masked + u'\n')
                                    .toUtf8();
        if (s.file.isOpen()) {
            s.file.write(line);
            s.file.flush();
            s.rotateIfNeeded();
        }
        if (levelOf(tag) >= s.stderrLevel) {
            if (s.journal) {
                // <3> error, <6> info, <7> debug; one prefix per line.
                const char *prefix = levelOf(tag) == TQLog::Error ? "<3>" : levelOf(tag) == TQLog::Info ? "<6>" : "<7>";
                QByteArray entry;
                for (const QByteArray &part : masked.toUtf8().split('\n'))
                    entry += prefix + part + '\n';
                std::fwrite(entry.constData(), 1, size_t(entry.size()), stderr);
            } else {
                std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
            }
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
    // Keeps openIfNeeded() from replacing this path with the environment's. The file itself is
    // opened by the next line logged or by logFile().
    s.configured = true;
    s.file.close();
    s.path = path;
}

QString TQLog::logFile()
{
    Sink &s = sink();
    QMutexLocker locker(&s.lock);
    // Asking for the path can therefore create the file, and the answer is empty when it could not
    // be opened.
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
    s.stderrLevel = on ? Debug : Nothing;
}

void TQLog::setStderrLevel(Level level)
{
    Sink &s = sink();
    QMutexLocker locker(&s.lock);
    s.stderrLevel = level;
}

TQLog::Level TQLog::stderrLevel()
{
    Sink &s = sink();
    QMutexLocker locker(&s.lock);
    return s.stderrLevel;
}

void TQLog::addSecret(const QString &secret)
{
    // Replacing an empty string would put the mask around every character.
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
    // A line being delivered on another thread may still reach the observer after this returns, as
    // logging() works from its copy.
    s.observers.remove(id);
}
