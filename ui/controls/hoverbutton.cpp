/*
 * Swaps the icon on mouse events, with show() as the single place that sets it and records its
 * name in m_shown.
 */
#include "ui/controls/hoverbutton.h"

#include "ui/controls/images.h"

TQHoverButton::TQHoverButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void TQHoverButton::setNormalImageName(const QString &name)
{
    m_normal = name;
    show(name);
}

void TQHoverButton::setHoverImageName(const QString &name)
{
    m_hover = name;
    // The mouse may already be inside, and then no enter event would come to show the new image.
    if (underMouse() && isEnabled())
        show(name);
}

void TQHoverButton::setAlternateImageName(const QString &name)
{
    m_alternate = name;
}

void TQHoverButton::show(const QString &name)
{
    m_shown = name;
    setIcon(TQImages::icon(name));
}

void TQHoverButton::enterEvent(QEnterEvent *event)
{
    QToolButton::enterEvent(event);
    if (isEnabled() && !m_hover.isEmpty())
        show(m_hover);
}

void TQHoverButton::leaveEvent(QEvent *event)
{
    QToolButton::leaveEvent(event);
    show(m_normal);
}

// The base class runs first and emits clicked, so a normal image set by a slot is the one shown.
void TQHoverButton::mouseReleaseEvent(QMouseEvent *event)
{
    QToolButton::mouseReleaseEvent(event);
    show(m_normal);
}
