/*
 * Puts a tab strip over a content widget and keeps name, colour and disabled state the same in
 * pane, explorer and tabs. Changes come in through the setters, the member registry or the
 * explorer's own status; each ends in a redraw of this pane's strip and in tabChanged() for others
 * that list the pane. Requests from the strip arrive as tab indexes, are resolved through
 * stripPanes() and leave as signals, so the pane never shows or closes another by itself.
 */
#include "ui/mainwindow/panewidget.h"

#include "members/membermanager.h"
#include "members/membernotifier.h"
#include "ui/controls/panecolors.h"
#include "ui/explorer/explorerview.h"
#include "ui/explorer/explorerviews.h"
#include "ui/mainwindow/tabstrip.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariant>

TQPaneWidget::TQPaneWidget(Kind kind, const QString &memberName, const QString &memberIp, int colorIndex,
                           QWidget *parent)
    : QFrame(parent), m_kind(kind), m_memberName(memberName), m_memberIp(memberIp), m_colorIndex(colorIndex)
{
    setObjectName(QStringLiteral("explorerPane"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_tabStrip = new TQTabStrip;
    m_layout->addWidget(m_tabStrip);
    // The index is checked against the panes still alive at the time of the click. A click on the
    // own tab, or any click while the neighbours aren't displayed, only takes the focus.
    connect(m_tabStrip, &TQTabStrip::tabClicked, this, [this](int i) {
        const auto panes = stripPanes();
        if (i >= 0 && i < panes.size() && panes[i] != this && m_displayOtherTab)
            Q_EMIT showPaneRequested(panes[i]);
        else
            setFocus();
    });
    connect(m_tabStrip, &TQTabStrip::closeRequested, this, [this](int i) {
        const auto panes = stripPanes();
        if (i >= 0 && i < panes.size() && panes[i]->closable())
            Q_EMIT closePaneRequested(panes[i]);
    });
    connect(m_tabStrip, &TQTabStrip::tabDropped, this, [this](int q, int p) { Q_EMIT tabDropped(this, q, p); });
    connect(m_tabStrip, &TQTabStrip::menuRequested, this, [this](int i, const QPoint &at) {
        const auto panes = stripPanes();
        if (i >= 0 && i < panes.size())
            Q_EMIT tabMenuRequested(panes[i], at);
    });
    // The explorer is the content of every kind of pane; it shows the
    // placeholder's note itself.
    m_explorer = new TQExplorerViewController(TQExplorerViewController::Kind(kind), memberIp, colorIndex);
    m_explorer->setObjectName(QStringLiteral("paneBody"));
    m_explorer->setAccountName(memberName);
    m_explorer->setColorIndex(colorIndex);
    connect(m_explorer, &TQExplorerViewController::focusRequested, this, [this] { setFocus(); });
    // A refresh that finds the member gone disables the explorer itself,
    // one that finds it again enables it; the tab then says so too.
    connect(m_explorer, &TQExplorerViewController::statusChanged, this, [this] {
        if (m_kind != Member || m_explorer->disabled() == m_disabled)
            return;
        // The fields are set directly rather than through setDisabled(), because the explorer
        // already has the new state and would otherwise be told it again.
        m_disabled = m_explorer->disabled();
        m_colorIndex = m_explorer->colorIndex();
        restyle();
        Q_EMIT tabChanged();
    });
    setContent(m_explorer);
    // setFocus() on the pane thus lands in the explorer's list, which is why the handlers above
    // can simply call it.
    setFocusProxy(m_explorer->listView());
    if (kind == Member) {
        // Each pass of the registry (the member monitor, a refresh, a
        // discovery) brings the member's name and colour as it answers.
        TQMemberRegistryNotifier *n = TQMemberManager::notifier();
        connect(n, &TQMemberRegistryNotifier::memberChanged, this, &TQPaneWidget::followMember);
        connect(n, &TQMemberRegistryNotifier::memberAdded, this, &TQPaneWidget::followMember);
    }
    restyle();
}

// The notifier reports every member, so the address picks out this pane's own. Name and colour are
// compared first, so a pass that brings nothing new causes no redraw.
void TQPaneWidget::followMember(const TQMemberSnapshot &member)
{
    // A pane greyed because its member went quiet stays so.
    if (!member || member->memberIp() != m_memberIp || m_disabled)
        return;
    // Colours 0 to 6 are the members'; 7 says a member stopped answering,
    // which no member decides about itself.
    const int color = qBound(0, member->tabColor(), 6);
    if (member->memberName() != m_memberName)
        setAccountName(member->memberName());
    if (color != m_colorIndex)
        setColorIndex(color);
}

QString TQPaneWidget::headerText() const
{
    QString text = m_kind == Placeholder ? tr("メンバー未選択") : m_memberName;
    if (m_disabled)
        text += tr("（応答なし）");
    return text;
}

// The same widget given twice must return early, or it would be deleted and then used. Replacing
// the explorer deletes it, and m_explorer, a QPointer, turns null; that is why the setters test
// it. A null content leaves the strip alone in the pane.
void TQPaneWidget::setContent(QWidget *content)
{
    if (content == m_content)
        return;
    if (m_content) {
        m_layout->removeWidget(m_content);
        delete m_content;
    }
    m_content = content;
    if (m_content)
        m_layout->addWidget(m_content, 1);
}

void TQPaneWidget::reloadBox()
{
    if (m_explorer)
        m_explorer->reloadBox();
}

void TQPaneWidget::setAccountName(const QString &name)
{
    m_memberName = name;
    if (m_explorer)
        m_explorer->setAccountName(name);
    restyle();
}

void TQPaneWidget::setColorIndex(int index)
{
    m_colorIndex = index;
    if (m_explorer)
        m_explorer->setColorIndex(index);
    restyle();
}

// Hides QWidget::setDisabled() for callers of this class: it marks the member as not answering and
// leaves the pane's own enabled state alone.
void TQPaneWidget::setDisabled(bool disabled)
{
    m_disabled = disabled;
    if (m_explorer)
        m_explorer->setDisable(disabled);
    restyle();
}

// Dragging tabs makes sense only among neighbours, so it goes with the display. The list of panes
// isn't changed here; it comes from setStripPanes().
void TQPaneWidget::setDisplayOtherTab(bool display)
{
    m_displayOtherTab = display;
    m_tabStrip->setDragEnabled(display);
    refreshTabView();
}

// Kept as QPointers, so a pane deleted later drops out by itself instead of leaving a dangling
// entry.
void TQPaneWidget::setStripPanes(const QList<TQPaneWidget *> &panes)
{
    m_stripPanes.clear();
    for (TQPaneWidget *p : panes)
        m_stripPanes << p;
    refreshTabView();
}

// Falls back to this pane alone when the list lacks it, as before the first setStripPanes(), so
// the result is never empty and a strip has at least its own tab.
QList<TQPaneWidget *> TQPaneWidget::stripPanes() const
{
    QList<TQPaneWidget *> list;
    for (const auto &p : m_stripPanes)
        if (p)
            list << p.data();
    if (!list.contains(this))
        return {const_cast<TQPaneWidget *>(this)};
    return list;
}

// The tabs are built in the order of stripPanes(), which lets the strip's handlers turn an index
// back into a pane.
void TQPaneWidget::refreshTabView()
{
    QList<TQTabStrip::Tab> tabs;
    for (TQPaneWidget *p : stripPanes()) {
        TQTabStrip::Tab t;
        t.name = p->headerText();
        t.colorIndex = p->m_colorIndex;
        t.closable = p->closable();
        t.local = p->m_kind == Own;
        t.current = p == this;
        tabs << t;
    }
    m_tabStrip->setTabs(tabs);
}

// A content without the property yields an invalid QVariant and so key 0; a value out of range is
// clamped, 5 to 3 for example.
int TQPaneWidget::sortKey() const
{
    const QVariant v = m_content ? m_content->property("sortKey") : QVariant();
    return v.isValid() ? qBound(0, v.toInt(), 3) : 0;
}

bool TQPaneWidget::sortAscending() const
{
    const QVariant v = m_content ? m_content->property("sortAscending") : QVariant();
    return v.isValid() ? v.toBool() : true;
}

bool TQPaneWidget::isListViewMode() const
{
    const QVariant v = m_content ? m_content->property("listViewMode") : QVariant();
    return v.isValid() ? v.toBool() : true;
}

// A key of 0 or more selects the form with arguments, so ("sortBy", 2, false) looks for
// "sortBy(int,bool)", while "refresh" alone looks for "refresh()" and ignores ascending. Looking
// the signature up first lets a content lack the command: the result is false, without the warning
// invokeMethod() would print.
bool TQPaneWidget::invokeContent(const char *method, int key, bool ascending)
{
    if (!m_content)
        return false;
    const QMetaObject *meta = m_content->metaObject();
    if (key >= 0) {
        const QByteArray signature = QByteArray(method) + QByteArrayLiteral("(int,bool)");
        if (meta->indexOfMethod(signature.constData()) < 0)
            return false;
        return QMetaObject::invokeMethod(m_content, method, Q_ARG(int, key), Q_ARG(bool, ascending));
    }
    const QByteArray signature = QByteArray(method) + QByteArrayLiteral("()");
    if (meta->indexOfMethod(signature.constData()) < 0)
        return false;
    return QMetaObject::invokeMethod(m_content, method);
}

// Counts focus in a child as the pane's, but not in a separate window such as a dialog, because
// isAncestorOf() stays within one window. Without a focus widget in the application no pane is
// focused.
bool TQPaneWidget::focused() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

// The table is indexed without a check of its own and relies on bounded() for the range; its size
// follows MemberGone, so a new index needs a colour here.
QColor TQPaneWidget::color(int index)
{
    static const QColor colors[TQPaneColorIndex::MemberGone + 1] = {QColor(0x3f, 0x7f, 0xd4), QColor(0xe0, 0x6f, 0xa8), QColor(0xee, 0x8a, 0x2e),
                                     QColor(0xe2, 0xbf, 0x1f), QColor(0x4c, 0xaa, 0x4f), QColor(0x4e, 0xb8, 0xdf),
                                     QColor(0x8d, 0x62, 0xc6), QColor(0x9a, 0x9a, 0x9a)};
    return colors[TQPaneColorIndex::bounded(index)];
}

// The own strip is redrawn first, then the signal lets the other strips that list this pane
// follow. During construction nobody outside is connected yet, so that first signal goes unheard.
void TQPaneWidget::restyle()
{
    refreshTabView();
    Q_EMIT tabChanged();
}
