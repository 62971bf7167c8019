/*
 * Counts what a box's folder holds, up to a limit, and words the deletion question from that
 * count; both calls must be given the same limit for the wording to fit.
 */
#include "ui/boxes/boxdeletion.h"

#include <QDirIterator>

qint64 TQBoxDeletion::countItems(const QString &folder, qint64 limit)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    qint64 n = 0;
    while (n < limit && it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

QString TQBoxDeletion::question(const QString &boxName, qint64 items, qint64 limit)
{
    // The name goes in last, once: a "%" in it is shown as it is.
    if (items <= 0)
        return tr("ボックス「%1」を削除すると、そのフォルダも削除されます。\n削除してもよろしいですか？").arg(boxName);
    // A count equal to the limit may have stopped early, so exactly 10000 already reads as "10000
    // or more".
    if (items >= limit)
        return tr("ボックス「%1」を削除すると、そのフォルダと中にある %n 個以上の項目もすべて削除されます。\n"
                  "削除してもよろしいですか？",
                  nullptr, int(limit))
            .arg(boxName);
    return tr("ボックス「%1」を削除すると、そのフォルダと中にある %n 個の項目もすべて削除されます。\n"
              "削除してもよろしいですか？",
              nullptr, int(items))
        .arg(boxName);
}
