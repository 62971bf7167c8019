/*
 * Reads a mountinfo file whole and turns each well-formed line into device numbers, root, mount
 * point and source. Lines are split at blanks before unescaping, so an escaped blank in a path
 * cannot break a field apart. A file that cannot be opened gives an empty list, just like one
 * without mounts.
 */
#include "daemon/mountinfo.h"

#include <QFile>

QString TQMountInfo::unescape(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // "\040" is octal for 32, a blank. A backslash not followed by three octal digits is kept
        // as it stands.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = false;
            const int v = oct.toInt(&ok, 8);
            if (ok && oct.size() == 3 && v < 256) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

QList<TQMountEntry> TQMountInfo::parse(const QByteArray &text)
{
    QList<TQMountEntry> out;
    for (const QByteArray &line : text.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const QList<QByteArray> f = line.split(' ');
        // The number of optional fields varies, so the type and source are found by counting from
        // the "-".
        const qsizetype dash = f.indexOf(QByteArray("-"));
        if (f.size() < 6 || dash < 6 || dash + 2 >= f.size())
            continue;
        const QList<QByteArray> mm = f[2].split(':');
        bool okMajor = false, okMinor = false;
        TQMountEntry e;
        if (mm.size() == 2) {
            e.major = mm[0].toUInt(&okMajor);
            e.minor = mm[1].toUInt(&okMinor);
        }
        if (!okMajor || !okMinor)
            continue;
        e.root = unescape(f[3]);
        e.mountPoint = unescape(f[4]);
        e.source = unescape(f[dash + 2]);
        out << e;
    }
    return out;
}

QList<TQMountEntry> TQMountInfo::read(const QString &path)
{
    QFile file(path);
    // mountinfo is a seq file: its size reads as 0, so read to the end.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}
