#pragma once

#include <QList>
#include <QString>

// One line of /proc/<pid>/mountinfo: which device is mounted where.
struct TQMountEntry
{
    quint32 major = 0;
    quint32 minor = 0;
    QString root;       // the part of the file system mounted here ("/" for all of it)
    QString mountPoint;
    QString source;     // "/dev/sdb1", as mount was told
};

class TQMountInfo
{
public:
    // Mount points and sources come escaped (\040 for a blank, \011, \012,
    // \134); they are handed back unescaped. Malformed lines are skipped.
    static QList<TQMountEntry> parse(const QByteArray &text);
    static QList<TQMountEntry> read(const QString &path);
    static QString unescape(const QByteArray &field);
};
