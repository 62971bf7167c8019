#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

// Where a pane is, as a row of buttons: the member, the box, then each
// folder below the box; a click on a part goes there. The last part is
// the place shown. When the row is wider than the pane, the folders
// nearest the box give way first to a "…" button whose menu lists them,
// and a part longer than a third of the row is shortened in the middle
// (its tooltip says it whole).
class TQLocationBar : public QWidget
{
    Q_OBJECT
public:
    enum Kind { Member, Box, Folder };
    struct Part
    {
        Kind kind = Folder;
        QString text;
        QString path; // the folder a Box or Folder part opens
    };

    explicit TQLocationBar(QWidget *parent = nullptr);

    void setParts(const QList<Part> &parts, const QString &note = {});
    QList<Part> parts() const { return m_parts; }
    // The text after the parts (search results); not a place to go.
    QString note() const;
    // The button of each part, in order (a part that gave way is hidden).
    QList<QToolButton *> buttons() const { return m_buttons; }
    QToolButton *overflowButton() const { return m_overflow; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void partClicked(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void fit();

    QList<Part> m_parts;
    QList<QToolButton *> m_buttons;
    QList<QLabel *> m_separators;
    QToolButton *m_overflow = nullptr;
    QLabel *m_overflowSeparator = nullptr;
    QString m_noteText;
    QLabel *m_note = nullptr;
    QHBoxLayout *m_layout = nullptr;
};
