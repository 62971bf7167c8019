#pragma once

#include <QString>
#include <QToolButton>

// A button whose image changes while the mouse is over it: the normal
// image, the hover image under the mouse, back to normal when the mouse
// leaves or the button is released.
class TQHoverButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TQHoverButton(QWidget *parent = nullptr);

    QString normalImageName() const { return m_normal; }
    QString hoverImageName() const { return m_hover; }
    QString alternateImageName() const { return m_alternate; }
    // Setting the normal image also shows it.
    void setNormalImageName(const QString &name);
    void setHoverImageName(const QString &name);
    void setAlternateImageName(const QString &name);
    // The image shown now.
    QString shownImageName() const { return m_shown; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void show(const QString &name);

    QString m_normal;
    QString m_hover;
    QString m_alternate;
    QString m_shown;
};
