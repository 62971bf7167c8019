#pragma once

#include "boxes/boxinfo.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class TQBoxCatalogueNotifier;

// The box catalogue of the device's disk: the ordered list of boxes with
// their publish flags, kept in "Box.xml" and mirrored, as display names,
// into the order file (TQBoxOrderManager). In client software it is never
// initialised: empty, and it finds nothing.
//
// The main thread changes the catalogue while the sharing server's threads
// read it, so readers get copies taken under the lock, never the live list.
// Every change rewrites both files at once.
class TQBoxManager
{
public:
    static TQBoxManager *sharedManager();

    // Loads the catalogue from "Box.xml" at the path, drops boxes whose
    // folder is gone and rewrites both files.
    void initialize(const QString &path);

    // NO when the box's folder could not be made; an existing box only
    // gets the new publish flag. A new name that holds characters a box
    // cannot carry (TQBoxInfo::unusableCharacters) is refused here, as by
    // adoptFolder and renameBox, with nothing changed.
    bool createBox(const QString &name, bool isPublish);
    // A folder that already stands at the top of the disk (a real folder,
    // not a link) joins the catalogue as a box; false when it is not there.
    bool adoptFolder(const QString &name, bool isPublish);
    bool deleteBox(const QString &name);
    bool renameBox(const QString &name, const QString &oldBoxName);
    bool changePublish(const QString &name, bool isPublish);
    // Reorders by display names, the receive-only box first; a box missing
    // from the names leaves the catalogue.
    void changeOrder(const QStringList &displayNames);
    bool save();

    std::optional<TQBoxInfo> searchBox(const QString &name) const;
    QList<TQBoxInfo> list() const;
    QList<TQBoxInfo> searchBoxByPublish(bool isPublish) const;
    bool loaded() const;

    // "Box.xml" read by position: {"box": [{"name": ..., "open": ...}, ...]}.
    // Lines that do not have the written shape are skipped and logged. The
    // entities a name was written with are read back; a file of plain names
    // reads as it is.
    static QVariantMap parse(const QString &text);
    static QByteArray boxFileContents(const QList<TQBoxInfo> &boxes);

    // Back to the state of program start (tests).
    void reset();

    // Tells every change of the catalogue (boxes/boxnotifier.h).
    static TQBoxCatalogueNotifier *notifier();

private:
    TQBoxManager() = default;

    static QString boxFolder(const QString &name);
    static QList<TQBoxInfo> boxesFromRecord(const QVariantMap &record);
    static void dropMissingFolders(QList<TQBoxInfo> &boxes);
    bool readBoxFile(const QString &path, QList<TQBoxInfo> &boxes);

    mutable QMutex m_lock;
    QList<TQBoxInfo> m_list;
    QString m_path;
    bool m_loaded = false;
};
