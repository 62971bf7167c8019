#pragma once

#include "ui/controls/hoverbutton.h"

// A choice of the network target selection: its image set (normal, under
// the mouse, pressed) tells whether its target is the one chosen.
class TQChoiceButton : public TQHoverButton
{
    Q_OBJECT
public:
    explicit TQChoiceButton(QWidget *parent = nullptr);

    void setImages(const QString &normal, const QString &hover, const QString &pressed);
    QString pressedImageName() const { return m_pressed; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_pressed;
};
