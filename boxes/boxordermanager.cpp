/*
 * Keeps the last list of display names and writes it out whole on each update. The catalogue's
 * save() passes the names to updateBoxes(), which stores them and calls save(); encode() and
 * decode() are the two directions of the file format. m_lock guards names and path but is released
 * before save(), which takes it again.
 */
#include "boxes/boxordermanager.h"

#include "boxes/fileoperationmanager.h"
#include "core/log.h"

#include <QFile>
#include <QtEndian>

#include <exception>

namespace {
// At least one byte must follow the four of the count.
constexpr qsizetype kMinimumSize = 5;
constexpr qsizetype kMaximumSize = 0x500000;
} // namespace

TQBoxOrderManager *TQBoxOrderManager::sharedManager()
{
    static TQBoxOrderManager *instance = new TQBoxOrderManager;
    return instance;
}

// The names "A" and "B" give 02 00 00 00 and then "A;B" as six bytes, ten in all.
QByteArray TQBoxOrderManager::encode(const QStringList &names)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(qint32(names.size()), bytes.data());
    const QString text = names.join(u';');
    QByteArray utf16(text.size() * 2, '\0');
    qToLittleEndian<char16_t>(text.utf16(), text.size(), utf16.data());
    return bytes + utf16;
}

std::optional<QStringList> TQBoxOrderManager::decode(const QByteArray &bytes)
{
    if (bytes.size() < kMinimumSize || bytes.size() > kMaximumSize)
        return std::nullopt;
    const qint32 count = qFromLittleEndian<qint32>(bytes.constData());
    // Ten bytes give (10 - 4) / 2 = 3 UTF-16 units; an odd last byte is ignored.
    const qsizetype units = (bytes.size() - 4) / 2;
    QString text(units, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(bytes.constData() + 4, units, text.data());
    const QStringList pieces = text.split(u';');
    // The stored count is the check on the content: "A;B" with a count of 3 is refused.
    if (pieces.size() != count)
        return std::nullopt;
    return pieces;
}

// A file that cannot be opened is left untouched, since the return comes before save(). One that
// opens but does not decode gives an empty list, which then replaces its contents.
void TQBoxOrderManager::initialize(const QString &path)
{
    {
        QMutexLocker locker(&m_lock);
        m_path = path;
        m_names.clear();
    }
    if (TQFileOperationManager::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            TQLog::error(QStringLiteral("box order file load error = %1").arg(file.errorString()));
            return;
        }
        // A file past the size bound is never read into memory.
        const auto names = file.size() <= kMaximumSize ? decode(file.readAll()) : std::nullopt;
        QMutexLocker locker(&m_lock);
        m_names = names.value_or(QStringList());
    }
    save();
}

bool TQBoxOrderManager::updateBoxes(const QStringList &names)
{
    {
        QMutexLocker locker(&m_lock);
        m_names = names;
    }
    return save();
}

// Works on copies taken under the lock, so names() and path() do not wait for the write.
bool TQBoxOrderManager::save()
{
    try {
        QString path;
        QStringList names;
        {
            QMutexLocker locker(&m_lock);
            path = m_path;
            names = m_names;
        }
        // A write that fails has shown its own alert; the catalogue goes on.
        TQFileOperationManager::makeFile(path, encode(names));
        return true;
    } catch (const std::exception &e) {
        TQLog::error(QStringLiteral("exception at boxorder.velmora saving. ex=%1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

QStringList TQBoxOrderManager::names() const
{
    QMutexLocker locker(&m_lock);
    return m_names;
}

QString TQBoxOrderManager::path() const
{
    QMutexLocker locker(&m_lock);
    return m_path;
}

void TQBoxOrderManager::reset()
{
    QMutexLocker locker(&m_lock);
    m_names.clear();
    m_path.clear();
}
