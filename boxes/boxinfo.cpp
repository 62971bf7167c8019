/*
 * Holds the special cases of the receive-only box, which is recognised by its name alone, and the
 * check for characters that a box name cannot hold.
 */
#include "boxes/boxinfo.h"

#include <QStringList>

TQBoxInfo::TQBoxInfo(const QString &name, int open, int displayOrder)
    : m_name(name), m_open(open)
{
    // Needs m_name already set, since the setter asks isRecvBox().
    setDisplayOrder(displayOrder);
}

void TQBoxInfo::setDisplayOrder(int v)
{
    if (!isRecvBox())
        m_displayOrder = v;
}

QString TQBoxInfo::displayName() const { return isRecvBox() ? recvBoxDisplayName() : m_name; }

QString TQBoxInfo::publishText() const
{
    if (isRecvBox())
        return {};
    return m_open == 1 ? QT_TRANSLATE_NOOP("core", "公開") : QT_TRANSLATE_NOOP("core", "非公開");
}

QString TQBoxInfo::unusableCharacters(const QString &name)
{
    QStringList found;
    const auto note = [&found](const QString &shown) {
        if (!found.contains(shown))
            found << shown;
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A proper surrogate pair is stepped over whole, so isSurrogate() below meets only lone
        // halves. For example, "a/b;c/d" gives "/ ;".
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c == u';' || c == u'/')
            note(QString(c));
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.isSurrogate() || c.unicode() >= 0xfffe)
            note(QStringLiteral("U+%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper());
    }
    return found.join(u' ');
}
