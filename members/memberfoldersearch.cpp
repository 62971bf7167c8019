#include "members/memberfoldersearch.h"

#include "core/config.h"
#include "members/memberfileoperations.h"
#include "protocol/commands/searchfile.h"
#include "protocol/errors.h"

#include <QDir>
#include <QXmlStreamReader>
#include <algorithm>

namespace {

QString standard(const QString &path)
{
    QString p = QDir::cleanPath(QString(path).replace(u'\\', u'/'));
    if (p.isEmpty() || p == u".")
        return QStringLiteral("/");
    return p.startsWith(u'/') ? p : u'/' + p;
}

// A search whose every receive also watches the caller's flag.
class TQCancellableSearch : public TQSearchFileCommand
{
public:
    explicit TQCancellableSearch(const std::atomic<bool> *cancel) : m_external(cancel) {}

protected:
    bool readData(char *buffer, qsizetype length, const std::atomic<bool> *cancel) override
    {
        return TQSearchFileCommand::readData(buffer, length, m_external ? m_external : cancel);
    }

private:
    const std::atomic<bool> *m_external;
};

} // namespace

TQFolderListResult TQMemberFolderSearch::searchFolder(const QString &folder, const QString &condition,
                                                      const QString &ipAddress, const std::atomic<bool> *cancel)
{
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    if (cancelled())
        return TQFolderListResult::failure(TQError::Cancelled, TQMemberFileOperations::listingErrorMessage(TQError::Cancelled));
    TQCancellableSearch command(cancel);
    command.begin(ipAddress, quint32(TQConfig::sharingPort()), QString(folder).replace(u'/', u'\\'), condition);
    int code = command.lastError();
    if (cancelled())
        code = TQError::Cancelled;
    else if (code == 0 && !command.result())
        code = TQError::Failed;
    if (code != 0)
        return TQFolderListResult::failure(code, TQMemberFileOperations::listingErrorMessage(code));
    return {0, {}, resultItems(*command.result(), folder, ipAddress)};
}

TQFileSystemItemList TQMemberFolderSearch::resultItems(const QString &document, const QString &searchedFolder,
                                                       const QString &ipAddress)
{
    const QString top = standard(searchedFolder);
    TQFileSystemItemList out;
    QXmlStreamReader xml(document);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("item"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QString name = a.value(QStringLiteral("name")).toString();
        const QString rawDir = a.value(QStringLiteral("dir")).toString().replace(u'\\', u'/');
        if (!TQFileSystemItem::isEntryName(name, true))
            continue;
        const QStringList steps = rawDir.split(u'/', Qt::SkipEmptyParts);
        if (!std::all_of(steps.begin(), steps.end(),
                         [](const QString &step) { return TQFileSystemItem::isEntryName(step, true); }))
            continue;
        const QString dir = u'/' + steps.join(u'/');
        if (dir != top && !dir.startsWith(top == u"/" ? top : top + u'/'))
            continue;
        out << TQFileSystemItem::remoteItem(dir, ipAddress, name, a.value(QStringLiteral("type")).toInt(),
                                            a.value(QStringLiteral("size")).toLongLong(),
                                            a.value(QStringLiteral("utime")).toULongLong(),
                                            a.value(QStringLiteral("ctime")).toULongLong());
    }
    return out;
}
