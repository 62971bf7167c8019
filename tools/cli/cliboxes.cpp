#include "tools/cli/clicommands.h"

#include "boxes/boxmanager.h"
#include "core/globaldata.h"
#include "tools/cli/cli.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <QCoreApplication>

namespace {

using TQCli::err;
using TQCli::out;

// One change asked for on the command line, in the order given.
struct Change
{
    QString option;
    // For --rename this is the whole OLD=NEW; apply() splits it.
    QString value;
};

// Works on the raw line, because the parsed values are grouped by option and no longer tell
// whether a --create came before a --publish.
QList<Change> changesInOrder(const QStringList &line)
{
    static const QStringList options{QStringLiteral("--create"), QStringLiteral("--rename"),
                                     QStringLiteral("--publish"), QStringLiteral("--unpublish"),
                                     QStringLiteral("--remove")};
    QList<Change> changes;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // Cut at the first "=" only: --rename=a=b gives the option --rename and the value a=b.
        const qsizetype eq = line[i].indexOf(u'=');
        const QString name = line[i].startsWith(QLatin1String("--")) && eq > 0 ? line[i].left(eq) : line[i];
        if (!options.contains(name))
            continue;
        if (eq > 0 && name != line[i])
            changes.append({name, line[i].mid(eq + 1)});
        else if (i + 1 < line.size())
            changes.append({name, line[++i]});
    }
    return changes;
}

bool apply(const Change &c, QString &error)
{
    TQBoxManager *boxes = TQBoxManager::sharedManager();
    if (c.option == QLatin1String("--rename")) {
        const QString from = c.value.section(u'=', 0, 0);
        const QString to = c.value.section(u'=', 1);
        if (!c.value.contains(u'=')) {
            error = QStringLiteral("--rename takes OLD=NEW");
            return false;
        }
        if (!boxes->searchBox(from)) {
            error = QCoreApplication::translate("velmora-cli", "%1 というボックスはありません").arg(from);
            return false;
        }
        if (error = TQCliCommands::boxNameProblem(to); !error.isEmpty())
            return false;
        if (boxes->searchBox(to) || QFileInfo::exists(zuvoDrivePath() + u'/' + to)) {
            error = QCoreApplication::translate("velmora-cli", "%1 はすでに使われています").arg(to);
            return false;
        }
        // The folder first, then the catalogue: a failed rename changes nothing.
        const QByteArray oldPath = QFile::encodeName(zuvoDrivePath() + u'/' + from);
        const QByteArray newPath = QFile::encodeName(zuvoDrivePath() + u'/' + to);
        if (::renameat2(AT_FDCWD, oldPath.constData(), AT_FDCWD, newPath.constData(), RENAME_NOREPLACE) != 0) {
            error = QCoreApplication::translate("velmora-cli", "フォルダー %1 の名前を変えられませんでした：%2").arg(from, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (!boxes->renameBox(to, from)) {
            ::renameat2(AT_FDCWD, newPath.constData(), AT_FDCWD, oldPath.constData(), RENAME_NOREPLACE);
            error = QCoreApplication::translate("velmora-cli", "ボックスの一覧を書き込めませんでした");
            return false;
        }
        return true;
    }
    if (c.option == QLatin1String("--publish"))
        return TQCliCommands::publishBox(c.value, error);
    if (error = TQCliCommands::boxNameProblem(c.value); !error.isEmpty())
        return false;
    const bool known = boxes->searchBox(c.value).has_value();
    if (c.option == QLatin1String("--create")) {
        if (known) {
            error = QCoreApplication::translate("velmora-cli", "%1 というボックスはすでにあります").arg(c.value);
            return false;
        }
        const bool ok = QFileInfo(zuvoDrivePath() + u'/' + c.value).isDir() ? boxes->adoptFolder(c.value, false)
                                                                            : boxes->createBox(c.value, false);
        if (!ok)
            error = QCoreApplication::translate("velmora-cli", "ボックス %1 を作れませんでした（ログを見てください）").arg(c.value);
        return ok;
    }
    if (!known) {
        error = QCoreApplication::translate("velmora-cli", "%1 というボックスはありません").arg(c.value);
        return false;
    }
    const bool ok = c.option == QLatin1String("--unpublish") ? boxes->changePublish(c.value, false)
                                                             : boxes->deleteBox(c.value);
    if (!ok)
        error = QCoreApplication::translate("velmora-cli", "ボックスの一覧を書き込めませんでした");
    return ok;
}

} // namespace

int TQCliCommands::boxes(const TQCliArgs &args)
{
    if (args.positional.size() != 1) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli boxes: ドライブのフォルダーをひとつ指定してください（--help を見てください）"));
        return TQCli::Usage;
    }
    const QString drive = args.positional.first();
    if (!QFileInfo(drive).isDir()) {
        err(QCoreApplication::translate("velmora-cli", "velmora-cli boxes: %1 はフォルダーではありません").arg(drive));
        return TQCli::Failed;
    }
    openDrive(QDir(drive).absolutePath());
    for (const Change &c : changesInOrder(args.line)) {
        QString error;
        if (!apply(c, error)) {
            err(QStringLiteral("velmora-cli boxes: %1 %2: %3").arg(c.option, c.value, error));
            return TQCli::Failed;
        }
    }
    for (const TQBoxInfo &box : TQBoxManager::sharedManager()->list())
        out(QStringLiteral("%1\t%2").arg(box.open() == 1 ? QCoreApplication::translate("velmora-cli", "公開") : QCoreApplication::translate("velmora-cli", "非公開"),
                                         box.name()));
    return TQCli::Ok;
}
