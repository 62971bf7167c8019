#pragma once

#include <QString>
#include <QStringList>
#include <QList>
#include <optional>

// IPv4 addresses as the application sends them: dotted decimal texts, four
// parts, no leading zeros (so "010.1.1.1" cannot be read as octal by some
// other tool down the line). Values are in host byte order.
class TQIpv4
{
public:
    static std::optional<quint32> parse(const QString &text);
    static QString format(quint32 address);
    // An address a host route may point at or go through.
    static bool isUnicastHost(quint32 address);
};

// One directly connected network: an address of this computer and its prefix.
struct TQIpv4Network
{
    quint32 address = 0;
    int prefixLength = 0;

    quint32 mask() const { return prefixLength == 0 ? 0 : ~quint32(0) << (32 - prefixLength); }
    bool contains(quint32 other) const { return (other & mask()) == (address & mask()); }
    QString toString() const;

    // "10.0.0.1/24"; nullopt for anything else.
    static std::optional<TQIpv4Network> parse(const QString &text);
    static QList<TQIpv4Network> parseList(const QStringList &texts, QStringList *bad = nullptr);
};
