#pragma once

#include <QCoreApplication>
#include <QString>

// What deleting a box takes with it: its folder and everything in it. The
// question says so with the number of items, counted on the spot without
// following links; the count stops at CountLimit, so that a huge box
// costs the window a bounded pause ("or more" is said then).
class TQBoxDeletion
{
    Q_DECLARE_TR_FUNCTIONS(TQBoxDeletion)

public:
    static constexpr qint64 CountLimit = 10000;

    // Files, folders and links below folder, at most limit.
    static qint64 countItems(const QString &folder, qint64 limit = CountLimit);
    static QString question(const QString &boxName, qint64 items, qint64 limit = CountLimit);
};
