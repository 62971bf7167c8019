/*
 * Keeps the pressed image's name beside the names it hands to the base, and sets that image itself
 * on every mouse press.
 */
#include "ui/network/choicebutton.h"

#include "ui/controls/images.h"

TQChoiceButton::TQChoiceButton(QWidget *parent) : TQHoverButton(parent)
{
    setIconSize(QSize(40, 40));
    setCheckable(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TQChoiceButton::setImages(const QString &normal, const QString &hover, const QString &pressed)
{
    m_pressed = pressed;
    setAlternateImageName(pressed);
    setHoverImageName(hover);
    setNormalImageName(normal);
}

void TQChoiceButton::mousePressEvent(QMouseEvent *event)
{
    TQHoverButton::mousePressEvent(event);
    // An empty pressed name leaves the icon as the base's press handling left it.
    if (!m_pressed.isEmpty())
        setIcon(TQImages::icon(m_pressed));
}
