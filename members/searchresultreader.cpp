#include "members/searchresultreader.h"

#include <QDir>
#include <QtEndian>
#include <algorithm>

namespace {

QString standardFolder(const QString &path)
{
    QString s = QDir::cleanPath(QString(path).replace(u'\\', u'/'));
    if (!s.startsWith(u'/'))
        s.prepend(u'/');
    return s;
}

} // namespace

TQSearchResultReader::TQSearchResultReader(const QString &searchedFolder, const QString &ipAddress)
    : m_top(standardFolder(searchedFolder)), m_ip(ipAddress)
{
}

TQFileSystemItemPtr TQSearchResultReader::itemOf(const QXmlStreamAttributes &a)
{
    const QString name = a.value(QStringLiteral("name")).toString();
    if (!a.hasAttribute(QStringLiteral("dir")) || !TQFileSystemItem::isEntryName(name, true))
        return nullptr;
    const QString rawDir = a.value(QStringLiteral("dir")).toString().replace(u'\\', u'/');
    const QStringList steps = rawDir.split(u'/', Qt::SkipEmptyParts);
    if (!std::all_of(steps.begin(), steps.end(),
                     [](const QString &step) { return TQFileSystemItem::isEntryName(step, true); }))
        return nullptr;
    const QString dir = u'/' + steps.join(u'/');
    if (dir != m_top && !dir.startsWith(m_top == u"/" ? m_top : m_top + u'/'))
        return nullptr;
    // A size below zero is no size at all; the dates are the member's word.
    const qint64 size = qMax<qint64>(0, a.value(QStringLiteral("size")).toLongLong());
    return TQFileSystemItem::remoteItem(dir, m_ip, name, a.value(QStringLiteral("type")).toInt(), size,
                                        a.value(QStringLiteral("utime")).toULongLong(),
                                        a.value(QStringLiteral("ctime")).toULongLong());
}

TQFileSystemItemList TQSearchResultReader::readAvailable()
{
    TQFileSystemItemList out;
    while (!m_xml.atEnd()) {
        if (m_xml.readNext() != QXmlStreamReader::StartElement || m_xml.name() != QLatin1String("item"))
            continue;
        if (auto item = itemOf(m_xml.attributes()))
            out << item;
        else
            ++m_refused;
    }
    return out;
}

TQFileSystemItemList TQSearchResultReader::feed(QByteArrayView bytes)
{
    QByteArray data = m_carry + QByteArray(bytes.data(), bytes.size());
    const qsizetype units = data.size() / 2;
    m_carry = data.right(data.size() - units * 2);
    QString text(units, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(data.constData(), units, text.data());
    // A NUL ends the text as the members send it.
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text.truncate(nul);
    if (text.isEmpty())
        return {};
    m_xml.addData(text);
    if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return {};
    return readAvailable();
}

bool TQSearchResultReader::finish()
{
    // Still waiting for more is, at the end, a document cut short.
    return !m_xml.hasError();
}

TQFileSystemItemList TQSearchResultReader::read(const QString &document, const QString &searchedFolder,
                                                const QString &ipAddress)
{
    TQSearchResultReader reader(searchedFolder, ipAddress);
    QByteArray bytes(document.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(document.utf16(), document.size(), bytes.data());
    return reader.feed(bytes);
}
