/*
 * Keeps the boxes in m_list under m_lock, loads them from a text file with one line per box, and
 * writes them out again after changes. initialize() passes the file through readBoxFile(), parse()
 * and boxesFromRecord(), then saves what is left. The changing methods follow one path: edit
 * m_list under the lock, release it, call save(), then emit on the notifier. save() takes the lock
 * itself and QMutex is not recursive, so it must not be called with the lock held; the same goes
 * for the locking readers, which a directly connected slot may call.
 */
#include "boxes/boxmanager.h"

#include "boxes/boxnotifier.h"
#include "boxes/boxordermanager.h"
#include "boxes/fileoperationmanager.h"
#include "core/deviceinfo.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/notifierhome.h"

#include <QFile>
#include <QJsonDocument>
#include <QStringDecoder>

#include <exception>
#include <utility>
#include <sys/stat.h>

namespace {

// A line with an empty name, `<box name="" open="1" />`, is this long.
constexpr qsizetype kShortestLine = 24;
// Offsets count from 0: in `<box name="Pub" open="1" />` the name starts at 11, its closing quote
// is at 14 and the flag is at 14 + 8 = 22.
constexpr qsizetype kNameStart = 11;  // after `<box name="`
constexpr qsizetype kOpenOffset = 8;  // from the closing quote, past `" open="`

// Empty while no device is known. Callers that go on to touch a box's folder check for this first,
// because boxFolder() would then give "/name", a path at the root of the file system.
QString mountPath()
{
    const auto device = TQGlobalData::sharedManager()->deviceInfo();
    return device ? device->mountPath() : QString();
}

// The name as it goes between the quotes: the characters that would end
// the attribute, the line or the markup are written as entities, so every
// name reads back whole. Names without them are written as they are, as
// other software reading the file by position expects.
QString escapedName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default:
            // A line feed becomes `&#10;`, which keeps the box on one line; parse() splits the
            // file at line feeds before it looks at any name.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QLatin1String("&#") + QString::number(c.unicode()) + u';';
            else
                out += c;
        }
    }
    return out;
}

// The entities back; an ampersand that starts none of them is a character
// of the name (a file of plain names, as other software writes it, may
// hold one).
QString unescapedName(const QString &text)
{
    static const std::pair<QLatin1String, char16_t> named[] = {
        {QLatin1String("amp"), u'&'}, {QLatin1String("lt"), u'<'}, {QLatin1String("gt"), u'>'},
        {QLatin1String("quot"), u'"'}, {QLatin1String("apos"), u'\''}};
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype semicolon = text.at(i) == u'&' ? text.indexOf(u';', i + 1) : -1;
        // At least one character must stand between the ampersand and the semicolon. The limit of
        // 10 leaves room for the longest numeric forms, `&#1114111;` and `&#x10FFFF;`, whose
        // semicolon is 9 places on, and keeps a distant semicolon from being taken for the end of
        // an entity.
        if (semicolon > i + 1 && semicolon - i <= 10) {
            const QStringView entity = QStringView(text).mid(i + 1, semicolon - i - 1);
            bool known = false;
            for (const auto &[word, c] : named)
                if (entity == word) {
                    out += QChar(c);
                    known = true;
                    break;
                }
            if (!known && entity.startsWith(u'#')) {
                const bool hex = entity.size() > 1 && (entity.at(1) == u'x' || entity.at(1) == u'X');
                bool ok = false;
                const uint code = entity.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
                // Zero, surrogates and values past the end of Unicode are no characters, so such
                // an entity stays in the name as the text it was: `&#0;` remains four characters.
                if (ok && code > 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff)) {
                    const char32_t c32 = char32_t(code);
                    out += QString::fromUcs4(&c32, 1);
                    known = true;
                }
            }
            if (known) {
                // Continues after the semicolon, so decoded text is not decoded again: `&amp;lt;`
                // gives `&lt;` and not `<`. This is what makes the function undo escapedName()
                // exactly.
                i = semicolon;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

std::optional<QVariantMap> parseLine(const QString &line)
{
    // The first quote from column 11 on ends the name, which holds only because escapedName()
    // writes a quote inside a name as `&quot;`. A line with no such quote, or one too short to
    // reach the flag, gives no box.
    const qsizetype close = line.indexOf(u'"', kNameStart);
    if (close < 0 || close + kOpenOffset >= line.size())
        return std::nullopt;
    QVariantMap box;
    box.insert(QStringLiteral("name"), unescapedName(line.mid(kNameStart, close - kNameStart)));
    // One character is read, so the flag in the file is a single digit.
    box.insert(QStringLiteral("open"), QString(line.at(close + kOpenOffset)));
    return box;
}

// A new name the catalogue cannot carry is refused before anything changes.
bool refusedName(const char *operation, const QString &name)
{
    const QString unusable = TQBoxInfo::unusableCharacters(name);
    if (unusable.isEmpty())
        return false;
    TQLog::error(QStringLiteral("box not %1: the name holds %2, which a box name cannot. name=%3")
                     .arg(QLatin1String(operation), unusable, name));
    return true;
}

// "0" to "9" give their digit; empty text or any other first character gives 0, not published. A
// digit such as 5 is kept, and searchBoxByPublish() then finds the box under neither setting.
int openValue(const QString &text)
{
    const QChar c = text.isEmpty() ? QChar() : text.at(0);
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : 0;
}

} // namespace

// Made on the first call, which C++ guards against threads racing, and never deleted, so the
// pointer stays valid until the process ends.
TQBoxManager *TQBoxManager::sharedManager()
{
    static TQBoxManager *instance = new TQBoxManager;
    return instance;
}

TQBoxCatalogueNotifier *TQBoxManager::notifier()
{
    static TQBoxCatalogueNotifier *shared = tqMakeNotifier<TQBoxCatalogueNotifier>();
    return shared;
}

QVariantMap TQBoxManager::parse(const QString &text)
{
    QVariantList boxes;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].size() <= kShortestLine)
            continue;
        if (const auto box = parseLine(lines[i]))
            boxes << *box;
        else
            TQLog::error(QStringLiteral("box file line skipped, not readable. line=%1").arg(lines[i]));
    }
    return {{QStringLiteral("box"), boxes}};
}

QByteArray TQBoxManager::boxFileContents(const QList<TQBoxInfo> &boxes)
{
    // Other software reads this file by position: the line keeps the
    // template's shape, and only what would break it is escaped.
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n");
    for (const TQBoxInfo &box : boxes)
        text += QLatin1String("<box name=\"") + escapedName(box.name()) + QLatin1String("\" open=\"")
            + QString::number(box.open()) + QLatin1String("\" />\n");
    return text.toUtf8();
}

QString TQBoxManager::boxFolder(const QString &name) { return mountPath() + u'/' + name; }

QList<TQBoxInfo> TQBoxManager::boxesFromRecord(const QVariantMap &record)
{
    const QVariant value = record.value(QStringLiteral("box"));
    // A lone map under "box" is taken as a list of one.
    const QVariantList entries =
        value.typeId() == QMetaType::QVariantMap ? QVariantList{value} : value.toList();
    QList<TQBoxInfo> boxes;
    for (const QVariant &entry : entries) {
        const QVariantMap box = entry.toMap();
        boxes << TQBoxInfo(box.value(QStringLiteral("name")).toString(),
                           openValue(box.value(QStringLiteral("open")).toString()));
    }
    return boxes;
}

// Works on the caller's list and takes no lock, so the folder checks do not hold up threads that
// read the catalogue.
void TQBoxManager::dropMissingFolders(QList<TQBoxInfo> &boxes)
{
    // Without a device there is nothing to check against; dropping every
    // box would empty the catalogue of a disk that is merely not known yet.
    if (mountPath().isEmpty()) {
        TQLog::error(QStringLiteral("box folders not checked: no device mount path"));
        return;
    }
    boxes.removeIf([](const TQBoxInfo &box) { return !TQFileOperationManager::exists(boxFolder(box.name())); });
}

bool TQBoxManager::readBoxFile(const QString &path, QList<TQBoxInfo> &boxes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TQLog::error(QStringLiteral("box file load error = %1").arg(file.errorString()));
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type must be QString: the decoder converts only when its result is turned into a string,
    // and hasError() below means something only after that.
    const QString text = utf8(file.readAll());
    if (utf8.hasError()) {
        TQLog::error(QStringLiteral("box file load error = %1").arg(QStringLiteral("not UTF-8 text")));
        return false;
    }
    // From here on the read succeeds; single lines that cannot be read cost only their own box.
    const QVariantMap record = parse(text);
    TQLog::debug(QStringLiteral("box file xml:\n%1")
                     .arg(QString::fromUtf8(QJsonDocument::fromVariant(record).toJson())));
    boxes = boxesFromRecord(record);
    dropMissingFolders(boxes);
    return true;
}

// A path with no file yet is a normal start: the list stays empty and save() writes the first
// file.
void TQBoxManager::initialize(const QString &path)
{
    {
        QMutexLocker locker(&m_lock);
        m_path = path;
        m_list.clear();
    }
    if (TQFileOperationManager::exists(path)) {
        QList<TQBoxInfo> boxes;
        if (!readBoxFile(path, boxes)) {
            // Returns before save(), so a file that could not be opened or decoded is not
            // overwritten with an empty list. m_loaded is not set either.
            Q_EMIT notifier()->catalogueLoaded({});
            return;
        }
        QMutexLocker locker(&m_lock);
        m_list = boxes;
    }
    save();
    QList<TQBoxInfo> loaded;
    {
        QMutexLocker locker(&m_lock);
        // Set only after the save; until then searchBox() answers nothing, although list() already
        // gives the boxes.
        m_loaded = true;
        loaded = m_list;
    }
    Q_EMIT notifier()->catalogueLoaded(loaded);
}

// For a name already in the list only the flag is touched, with no name check and no folder made.
// For a new name the folder comes first and the entry second, so a folder that cannot be made
// leaves the catalogue as it was.
bool TQBoxManager::createBox(const QString &name, bool isPublish)
{
    bool found = false;
    bool flagChanged = false;
    {
        QMutexLocker locker(&m_lock);
        for (TQBoxInfo &box : m_list)
            if (box.name() == name) {
                // Compared before it is overwritten, so that setting the same flag again saves but
                // sends no signal.
                flagChanged = box.open() != (isPublish ? 1 : 0);
                box.setOpen(isPublish ? 1 : 0);
                found = true;
                break;
            }
    }
    if (!found) {
        if (refusedName("made", name))
            return false;
        if (mountPath().isEmpty()) {
            TQLog::error(QStringLiteral("box not made: no device mount path. name=%1").arg(name));
            return false;
        }
        if (!TQFileOperationManager::makeDirectory(boxFolder(name), false, false, QString()))
            return false;
        QMutexLocker locker(&m_lock);
        m_list << TQBoxInfo(name, isPublish ? 1 : 0);
    }
    const bool saved = save();
    if (!found)
        Q_EMIT notifier()->boxAdded(TQBoxInfo(name, isPublish ? 1 : 0));
    else if (flagChanged)
        Q_EMIT notifier()->boxPublishChanged(name, isPublish ? 1 : 0);
    return saved;
}

bool TQBoxManager::adoptFolder(const QString &name, bool isPublish)
{
    // The name check stands last, so its error is logged only for a name that is not yet a box.
    if (mountPath().isEmpty() || searchBox(name) || refusedName("adopted", name))
        return false;
    struct stat st{};
    // lstat() does not follow links, so a link to a folder fails S_ISDIR and is not adopted.
    if (::lstat(QFile::encodeName(boxFolder(name)).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    {
        QMutexLocker locker(&m_lock);
        m_list << TQBoxInfo(name, isPublish ? 1 : 0);
    }
    const bool saved = save();
    Q_EMIT notifier()->boxAdded(TQBoxInfo(name, isPublish ? 1 : 0));
    return saved;
}

// Removes the entry only; the folder on the disk is not touched here. An unknown name still saves,
// and the answer tells about the save, not about whether the box was found.
bool TQBoxManager::deleteBox(const QString &name)
{
    bool found = false;
    {
        QMutexLocker locker(&m_lock);
        for (qsizetype i = 0; i < m_list.size(); ++i)
            if (m_list[i].name() == name) {
                m_list.removeAt(i);
                found = true;
                break;
            }
    }
    const bool saved = save();
    if (found)
        Q_EMIT notifier()->boxRemoved(name);
    return saved;
}

// Changes the entry's name but does not move the folder. The two must agree by the next
// initialize(), which drops an entry that has no folder of its name.
bool TQBoxManager::renameBox(const QString &name, const QString &oldBoxName)
{
    // A box may keep its own name even if that name would be refused as a new one.
    if (name != oldBoxName && refusedName("renamed", name))
        return false;
    bool found = false;
    {
        QMutexLocker locker(&m_lock);
        for (TQBoxInfo &box : m_list)
            if (box.name() == oldBoxName) {
                box.setName(name);
                found = true;
                break;
            }
    }
    const bool saved = save();
    if (found && name != oldBoxName)
        Q_EMIT notifier()->boxRenamed(oldBoxName, name);
    return saved;
}

// Sends its signal only when the flag really changes; an unknown name changes nothing but is still
// followed by a save.
bool TQBoxManager::changePublish(const QString &name, bool isPublish)
{
    bool changed = false;
    {
        QMutexLocker locker(&m_lock);
        for (TQBoxInfo &box : m_list)
            if (box.name() == name) {
                changed = box.open() != (isPublish ? 1 : 0);
                box.setOpen(isPublish ? 1 : 0);
                break;
            }
    }
    const bool saved = save();
    if (changed)
        Q_EMIT notifier()->boxPublishChanged(name, isPublish ? 1 : 0);
    return saved;
}

void TQBoxManager::changeOrder(const QStringList &displayNames)
{
    QStringList before, after;
    {
        QMutexLocker locker(&m_lock);
        for (const TQBoxInfo &box : std::as_const(m_list))
            before << box.name();
        QList<TQBoxInfo> ordered;
        // Entry 0 is the receive-only box, which is not in m_list, so it is passed over. With
        // boxes A, B, C and the names (receive-only box, C, A) the new list is C, A: boxRemoved is
        // sent for B, then boxesReordered with C, A. Names that match no box are ignored.
        for (qsizetype i = 1; i < displayNames.size(); ++i)
            for (const TQBoxInfo &box : std::as_const(m_list))
                if (box.displayName() == displayNames[i]) {
                    ordered << box;
                    break;
                }
        m_list = ordered;
        for (const TQBoxInfo &box : std::as_const(m_list))
            after << box.name();
    }
    save();
    for (const QString &name : std::as_const(before))
        if (!after.contains(name))
            Q_EMIT notifier()->boxRemoved(name);
    if (after != before)
        Q_EMIT notifier()->boxesReordered(after);
}

// Copies the path and the list under the lock and writes without it, so readers do not wait for
// the disk. False is returned only when an exception was caught.
bool TQBoxManager::save()
{
    try {
        QString path;
        QList<TQBoxInfo> boxes;
        {
            QMutexLocker locker(&m_lock);
            path = m_path;
            boxes = m_list;
        }
        // A write that fails has shown its own alert; the order file is
        // still brought up to date.
        TQFileOperationManager::makeFile(path, boxFileContents(boxes));
        // The receive-only box is put in front here, since the order file lists it while m_list
        // does not; changeOrder() expects the same layout.
        QStringList order{TQBoxInfo::recvBoxDisplayName()};
        for (const TQBoxInfo &box : boxes)
            order << box.displayName();
        TQBoxOrderManager::sharedManager()->updateBoxes(order);
        return true;
    } catch (const std::exception &e) {
        TQLog::error(QStringLiteral("exception at box.xml saving. ex=%1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

std::optional<TQBoxInfo> TQBoxManager::searchBox(const QString &name) const
{
    QMutexLocker locker(&m_lock);
    if (!m_loaded)
        return std::nullopt;
    for (const TQBoxInfo &box : m_list)
        if (box.name() == name)
            return box;
    return std::nullopt;
}

QList<TQBoxInfo> TQBoxManager::list() const
{
    QMutexLocker locker(&m_lock);
    return m_list;
}

// Compares with exactly 1 or 0, so asking for unpublished boxes leaves out those with any other
// flag.
QList<TQBoxInfo> TQBoxManager::searchBoxByPublish(bool isPublish) const
{
    const int wanted = isPublish ? 1 : 0;
    QList<TQBoxInfo> found;
    QMutexLocker locker(&m_lock);
    for (const TQBoxInfo &box : m_list)
        if (box.open() == wanted)
            found << box;
    return found;
}

bool TQBoxManager::loaded() const
{
    QMutexLocker locker(&m_lock);
    return m_loaded;
}

// Clears only the state in memory; neither file is written. The signal carries an empty list and
// goes out after the lock is released.
void TQBoxManager::reset()
{
    {
        QMutexLocker locker(&m_lock);
        m_list.clear();
        m_path.clear();
        m_loaded = false;
    }
    Q_EMIT notifier()->catalogueLoaded({});
}
