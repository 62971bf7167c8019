/*
 * Treats the receive-only box apart: a fixed display name, no publish text, no stored order.
 */
#include "boxes/boxinfo.h"

TQBoxInfo::TQBoxInfo(const QString &name, int open, int displayOrder)
    : m_name(name), m_open(open)
{
    // The name must be set by now, since isRecvBox() compares it.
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
    return m_open == 1 ? QStringLiteral("公開") : QStringLiteral("非公開");
}
