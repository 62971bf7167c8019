/*
 * Offers the installed applications that can open a file and starts the chosen one. The
 * constructor finds the file's MIME type, and applicationsFor() gathers the desktop entries that
 * declare that type or a related one, reading each through readDesktopFile(). The list widget is
 * filled in the order of m_apps, so a row number is also an index into it. Closing the dialog
 * starts nothing by itself: openWithChosen() has to be called, and it builds the command line from
 * the entry's Exec value and launches it.
 */
#include "ui/explorer/appchooser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Splits Exec= as the desktop entry rules quote it.
QStringList splitExec(const QString &exec)
{
    // The flag any records that a quote was seen, so an empty quoted argument is kept: app "" %f
    // gives three entries, the second one empty.
    QStringList out;
    QString current;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // A backslash escapes only inside quotes, where the next character is taken literally,
        // even a quote. Outside quotes it is an ordinary character.
        if (quoted && c == u'\\' && i + 1 < exec.size()) {
            current += exec[++i];
        } else if (c == u'"') {
            // Quotes switch the mode without ending the argument, so a"b c"d becomes the single
            // argument ab cd.
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            if (any || !current.isEmpty())
                out << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    // A quote left open voids the whole line; command() then returns an empty list and nothing is
    // started.
    if (quoted)
        return {};
    if (any || !current.isEmpty())
        out << current;
    return out;
}
} // namespace

QStringList TQDesktopApplication::command(const QString &file) const
{
    QStringList args;
    bool placed = false;
    for (const QString &part : splitExec(exec)) {
        if (part == u"%f" || part == u"%F") {
            // The list form %F gets the same single file as %f, as the chooser handles one file at
            // a time.
            args << file;
            placed = true;
        } else if (part == u"%u" || part == u"%U") {
            args << QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded());
            placed = true;
        } else if (part == u"%i" || part == u"%c" || part == u"%k") {
            continue; // the icon, name and file location: not needed to open
        } else {
            QString p = part;
            p.replace(QStringLiteral("%%"), QStringLiteral("%"));
            args << p;
        }
    }
    // Tested before the file is appended, otherwise an empty Exec would leave the file itself in
    // the place of the program.
    if (args.isEmpty())
        return {};
    // An Exec without a file code still gets the file, as its last argument: "app -n" becomes app,
    // -n, file.
    if (!placed)
        args << file;
    return args;
}

std::optional<TQDesktopApplication> TQApplicationChooser::readDesktopFile(const QString &path)
{
    QFile f(path);
    // Gives no application when the file cannot be opened or is larger than 1 MiB.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
        return std::nullopt;
    TQDesktopApplication app;
    app.id = QFileInfo(path).fileName();
    // Only the language part is kept: ja_JP gives ja, which matches the key Name[ja].
    const QString language = QLocale().name().section(u'_', 0, 0);
    QString localName;
    bool inEntry = false;
    bool hidden = false;
    QString type;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Other groups, such as desktop actions, carry Name and Exec keys of their own, which
            // would overwrite the application's if they were read.
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        if (!inEntry || line.startsWith(u'#'))
            continue;
        // The split is at the first equals sign, so "Exec=env A=1 app" keeps the value "env A=1
        // app".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == u"Name")
            app.name = value;
        else if (key == QStringLiteral("Name[%1]").arg(language))
            localName = value;
        else if (key == u"Exec")
            app.exec = value;
        else if (key == u"Icon")
            app.icon = value;
        else if (key == u"Type")
            type = value;
        else if (key == u"MimeType")
            app.mimeTypes = value.split(u';', Qt::SkipEmptyParts);
        else if ((key == u"NoDisplay" || key == u"Hidden") && value == u"true")
            hidden = true;
    }
    // Judged after the whole file is read, because the keys may come in any order. The plain Name
    // is required even when a localized one was found.
    if (hidden || type != u"Application" || app.exec.isEmpty() || app.name.isEmpty())
        return std::nullopt;
    if (!localName.isEmpty())
        app.name = localName;
    return app;
}

QList<TQDesktopApplication> TQApplicationChooser::applicationsIn(const QStringList &folders)
{
    // The result follows the order of the folders, and within a folder the file names.
    QList<TQDesktopApplication> out;
    QSet<QString> seen;
    for (const QString &folder : folders) {
        const QDir dir(folder + QStringLiteral("/applications"));
        for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            if (seen.contains(info.fileName()))
                continue;
            seen.insert(info.fileName()); // the first folder's file stands, even hidden
            if (const auto app = readDesktopFile(info.filePath()))
                out << *app;
        }
    }
    return out;
}

QList<TQDesktopApplication> TQApplicationChooser::applicationsFor(const QString &mimeType)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    // An application may declare an alias or a more general type. For text/x-csrc the ancestors
    // include text/plain, so plain text editors are offered too. A type unknown to the database is
    // matched by its name alone.
    QSet<QString> wanted{mimeType};
    if (type.isValid()) {
        for (const QString &a : type.aliases())
            wanted.insert(a);
        for (const QString &p : type.allAncestors())
            wanted.insert(p);
    }
    QList<TQDesktopApplication> out;
    for (const auto &app : applicationsIn(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)))
        for (const QString &m : app.mimeTypes)
            if (wanted.contains(m)) {
                out << app;
                // One matching type is enough; going on would list the application once for each
                // match.
                break;
            }
    return out;
}

TQApplicationChooser::TQApplicationChooser(const QString &file, QWidget *parent) : TQModalDialog(parent), m_file(file)
{
    setObjectName(QStringLiteral("ApplicationChooser"));
    setWindowTitle(tr("アプリケーションを選択"));
    auto *layout = new QVBoxLayout(this);
    auto *message = new QLabel(tr("書類\"%1\"を開くアプリケーションを選択します。").arg(QFileInfo(file).fileName()));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("applicationList"));
    m_list->setMinimumSize(340, 220);
    // m_apps must keep this order and size while the dialog lives, since openWithChosen() looks up
    // the chosen row in it.
    m_apps = applicationsFor(QMimeDatabase().mimeTypeForFile(file).name());
    for (const auto &app : m_apps)
        new QListWidgetItem(QIcon::fromTheme(app.icon), app.name, m_list);
    if (!m_apps.isEmpty())
        m_list->setCurrentRow(0);
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(tr("開く"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    // With no application found there is nothing to open, and only Cancel remains usable.
    ok->setEnabled(!m_apps.isEmpty());
    buttons->addButton(tr("キャンセル"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TQModalDialog::dialogOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &TQModalDialog::dialogCancel);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TQModalDialog::dialogOK);
}

void TQApplicationChooser::choose(int row) { m_list->setCurrentRow(row); }

bool TQApplicationChooser::openWithChosen() const
{
    const int row = m_list->currentRow();
    // The current row is -1 when nothing is selected, which includes an empty list.
    if (row < 0 || row >= m_apps.size())
        return false;
    QStringList args = m_apps[row].command(m_file);
    if (args.isEmpty())
        return false;
    const QString program = args.takeFirst();
    // Program and arguments go to the process without a shell, so spaces or quotes in the file
    // name need no escaping. The process outlives this one, and true means only that it was
    // started.
    return QProcess::startDetached(program, args);
}
