#include "daemon/ipv4.h"

#include <arpa/inet.h>

std::optional<quint32> TQIpv4::parse(const QString &text)
{
    // inet_pton takes exactly four decimal parts and refuses leading zeros;
    // the length bound keeps odd input from being copied at all.
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    in_addr a{};
    if (inet_pton(AF_INET, text.toLatin1().constData(), &a) != 1)
        return std::nullopt;
    // toLatin1 turns characters outside Latin-1 into '?', which inet_pton
    // already refuses; a round trip also rules out anything it tolerated.
    const quint32 v = ntohl(a.s_addr);
    if (format(v) != text)
        return std::nullopt;
    return v;
}

QString TQIpv4::format(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

bool TQIpv4::isUnicastHost(quint32 address)
{
    const quint32 first = address >> 24;
    return address != 0 && address != 0xffffffffu && first != 0 && first < 224;
}

QString TQIpv4Network::toString() const
{
    return TQIpv4::format(address) + u'/' + QString::number(prefixLength);
}

std::optional<TQIpv4Network> TQIpv4Network::parse(const QString &text)
{
    const QStringList parts = text.trimmed().split(u'/');
    if (parts.size() != 2)
        return std::nullopt;
    const auto address = TQIpv4::parse(parts[0]);
    bool ok = false;
    const int prefix = parts[1].toInt(&ok);
    if (!address || !ok || prefix < 0 || prefix > 32)
        return std::nullopt;
    return TQIpv4Network{*address, prefix};
}

QList<TQIpv4Network> TQIpv4Network::parseList(const QStringList &texts, QStringList *bad)
{
    QList<TQIpv4Network> out;
    for (const QString &t : texts) {
        if (const auto n = parse(t))
            out << *n;
        else if (bad)
            *bad << t;
    }
    return out;
}
