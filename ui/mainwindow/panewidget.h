#pragma once

#include "core/globaldata.h"

#include <QFrame>
#include <QString>

class QLabel;
class TQExplorerViewController;

// An explorer pane as the main window holds it until the explorer view
// exists: a header in the pane's colour with the member's name, and the
// place where the boxes and folders will be shown. It answers what the
// global state and the monitors ask of a pane.
class TQPaneWidget : public QFrame, public TQExplorerPane
{
    Q_OBJECT

public:
    enum Kind { Own, Placeholder, Member };

    TQPaneWidget(Kind kind, const QString &memberName, const QString &memberIp, int colorIndex,
                 QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QString memberName() const { return m_memberName; }
    QString headerText() const;
    int colorIndex() const { return m_colorIndex; }

    void setAccountName(const QString &name);
    void setColorIndex(int index) override;
    void reloadBox();
    // The explorer shown in the pane.
    TQExplorerViewController *explorer() const { return m_explorer; }

    bool focused() const override;
    bool isRemote() const override { return m_kind == Member; }
    QString memberIp() const override { return m_memberIp; }
    bool isDisabled() const override { return m_disabled; }
    void setDisabled(bool disabled) override;
    bool closable() const { return m_kind == Member; }

    // The colour of a pane's colour index (7: the member went quiet).
    static QColor color(int index);

private:
    void restyle();

    Kind m_kind;
    QString m_memberName;
    QString m_memberIp;
    int m_colorIndex;
    bool m_disabled = false;
    QLabel *m_header;
    TQExplorerViewController *m_explorer;
};
