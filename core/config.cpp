#include "core/config.h"

#include <QHash>
#include <QMutex>

namespace {
QMutex lock;
QHash<QString, QString> overrides;

std::optional<QString> lookup(const char *name)
{
    {
        QMutexLocker locker(&lock);
        auto it = overrides.constFind(QLatin1String(name));
        if (it != overrides.constEnd())
            return *it;
    }
    const QByteArray env = QByteArrayLiteral("VELMORA_") + name;
    if (qEnvironmentVariableIsSet(env.constData()))
        return qEnvironmentVariable(env.constData());
    return std::nullopt;
}
} // namespace

QString TQConfig::string(const char *name, const QString &fallback)
{
    return lookup(name).value_or(fallback);
}

int TQConfig::integer(const char *name, int fallback)
{
    const auto v = lookup(name);
    if (!v)
        return fallback;
    bool ok = false;
    const int n = v->trimmed().toInt(&ok);
    return ok ? n : fallback;
}

double TQConfig::real(const char *name, double fallback)
{
    const auto v = lookup(name);
    if (!v)
        return fallback;
    bool ok = false;
    const double d = v->trimmed().toDouble(&ok);
    return ok ? d : fallback;
}

QStringList TQConfig::list(const char *name)
{
    QStringList out;
    for (const QString &part : string(name).split(u',', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

void TQConfig::set(const char *name, const QString &value)
{
    QMutexLocker locker(&lock);
    overrides.insert(QLatin1String(name), value);
}

void TQConfig::unset(const char *name)
{
    QMutexLocker locker(&lock);
    overrides.remove(QLatin1String(name));
}

void TQConfig::clear()
{
    QMutexLocker locker(&lock);
    overrides.clear();
}

int TQConfig::protocolTimeoutMs(int defaultMs)
{
    const double scale = real(ProtocolTimeoutScale, 1.0);
    const double ms = double(defaultMs) * (scale > 0 ? scale : 1.0);
    return ms < 1 ? 1 : ms > 3600000 ? 3600000 : int(ms);
}
