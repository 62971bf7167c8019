#pragma once

#include "core/globaldata.h"
#include "members/membernotifier.h"
#include "ui/explorer/explorerview.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

class QVBoxLayout;
class TQTabStrip;

// An explorer pane as the main window holds it: its tab strip (the pane's
// own tab in its colour and, in the one-pane layout, its neighbours') over
// the pane's content, any widget: the explorer view of the member's boxes
// and folders, or the note of a pane without a member. It answers what the
// global state and the monitors ask of a pane.
//
// The content may tell the View menu its state through the properties
// "sortKey" (a TQFileSystemItem::SortKey), "sortAscending" and
// "listViewMode", and take the View menu's commands as invokable methods
// of the same names as the menu's actions (changeViewToIcon(),
// changeViewToList(), sortBy(int key, bool ascending), refresh(),
// moveNext(), moveBack(), moveParent()); a content without them keeps the
// defaults (by name, ascending, list) and ignores the commands.
class TQPaneWidget : public QFrame, public TQExplorerPane
{
    Q_OBJECT

public:
    enum Kind { Own, Placeholder, Member };

    TQPaneWidget(Kind kind, const QString &memberName, const QString &memberIp, int colorIndex,
                 QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QString memberName() const { return m_memberName; }
    // The own tab's text: the member's name, marked when it went quiet.
    QString headerText() const;
    int colorIndex() const { return m_colorIndex; }

    void setAccountName(const QString &name);
    void setColorIndex(int index) override;
    void reloadBox();
    // The explorer shown in the pane (the content, unless replaced).
    TQExplorerViewController *explorer() const { return m_explorer; }

    // The content under the strip; the pane owns it. Setting one replaces
    // (and deletes) the one before.
    QWidget *content() const { return m_content; }
    void setContent(QWidget *content);

    // The tab strip: with the neighbours in the one-pane layout, the pane
    // alone otherwise. panes are the panes the strip lists, in order (this
    // pane among them).
    TQTabStrip *tabStrip() const { return m_tabStrip; }
    bool displayOtherTab() const { return m_displayOtherTab; }
    void setDisplayOtherTab(bool display);
    void setStripPanes(const QList<TQPaneWidget *> &panes);
    QList<TQPaneWidget *> stripPanes() const;
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    // What the View menu shows of the content (see above).
    int sortKey() const;
    bool sortAscending() const;
    bool isListViewMode() const;
    // Hands a View menu command to the content, when it takes it.
    bool invokeContent(const char *method, int key = -1, bool ascending = true);

    bool focused() const override;
    bool isRemote() const override { return m_kind == Member; }
    QString memberIp() const override { return m_memberIp; }
    bool isDisabled() const override { return m_disabled; }
    void setDisabled(bool disabled) override;
    bool closable() const { return m_kind == Member; }

    // The colour of a pane's colour index (ui/controls/panecolors.h).
    static QColor color(int index);

Q_SIGNALS:
    // The user asked, through this pane's strip, to show, close, move or
    // open the tab menu of a pane it lists.
    void showPaneRequested(TQPaneWidget *pane);
    void closePaneRequested(TQPaneWidget *pane);
    void tabDropped(TQPaneWidget *strip, int q, int p);
    void tabMenuRequested(TQPaneWidget *pane, const QPoint &globalPos);
    // Name, colour or answering changed: the strips listing it redraw.
    void tabChanged();

private:
    void followMember(const TQMemberSnapshot &member);
    void restyle();
    void refreshTabView();

    Kind m_kind;
    QString m_memberName;
    QString m_memberIp;
    int m_colorIndex;
    bool m_disabled = false;
    bool m_displayOtherTab = true;
    bool m_active = true;
    QVBoxLayout *m_layout;
    TQTabStrip *m_tabStrip;
    QWidget *m_content = nullptr;
    QList<QPointer<TQPaneWidget>> m_stripPanes;
    QPointer<TQExplorerViewController> m_explorer;
};
