#pragma once

#include "ui/controls/modaldialog.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QListWidget;

// An application installed on this desktop, from its .desktop file.
struct TQDesktopApplication
{
    QString id;   // the file name, "org.gnome.gedit.desktop"
    QString name; // Name= (the user's language where the file has it)
    QString icon;
    QString exec; // Exec=
    QStringList mimeTypes;

    // The program and its arguments for opening file, the field codes
    // replaced (the path is one argument, never seen by a shell). Empty
    // when Exec= cannot be read.
    QStringList command(const QString &file) const;
};

// Asks which application opens a document: the applications installed
// for the file's MIME type (its parents' included), from the .desktop
// files of the XDG data folders.
class TQApplicationChooser : public TQModalDialog
{
    Q_OBJECT
public:
    explicit TQApplicationChooser(const QString &file, QWidget *parent = nullptr);

    // The applications that declare this MIME type (or a parent of it),
    // one per id, the first data folder winning; hidden ones left out.
    static QList<TQDesktopApplication> applicationsFor(const QString &mimeType);
    static QList<TQDesktopApplication> applicationsIn(const QStringList &folders);
    static std::optional<TQDesktopApplication> readDesktopFile(const QString &path);

    const QList<TQDesktopApplication> &applications() const { return m_apps; }
    void choose(int row);
    bool openWithChosen() const;

private:
    QString m_file;
    QList<TQDesktopApplication> m_apps;
    QListWidget *m_list;
};
