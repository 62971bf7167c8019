/*
 * Edits a permutation of row numbers and shows it as a list of names. m_names keeps its old order
 * and is read through m_order, which is all that a move changes. Each move asks TQTabLogic for the
 * new order, then fill() rebuilds the rows, selects the moved one again and updates the buttons.
 * Cancel does not put m_order back here, so the answer has to be checked before order() is used.
 */
#include "ui/mainwindow/taborderdialog.h"

#include "ui/mainwindow/tablogic.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TQTabOrderChangeWindowController::TQTabOrderChangeWindowController(const QStringList &memberNames, QWidget *parent)
    : TQModalDialog(parent), m_names(memberNames)
{
    setObjectName(QStringLiteral("TabOrderChangeWindow"));
    setWindowTitle(tr("タブの並び替え"));
    // Starts as the identity, 0, 1, 2 for three names. Entry r holds the old position of the pane
    // now in row r.
    for (int i = 0; i < m_names.size(); ++i)
        m_order << i;

    auto *note = new QLabel(tr("タブの並び順を変更します。"));
    note->setWordWrap(true);
    m_tableView = new QListWidget;
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setMinimumSize(260, 200);
    m_moveUpButton = new QPushButton(tr("上へ"));
    m_moveUpButton->setObjectName(QStringLiteral("moveUpButton"));
    m_moveDownButton = new QPushButton(tr("下へ"));
    m_moveDownButton->setObjectName(QStringLiteral("moveDownButton"));
    connect(m_moveUpButton, &QPushButton::clicked, this, &TQTabOrderChangeWindowController::moveUp);
    connect(m_moveDownButton, &QPushButton::clicked, this, &TQTabOrderChangeWindowController::moveDown);
    // Covers selections made by the user; fill() blocks this signal and calls selectionChanged()
    // itself.
    connect(m_tableView, &QListWidget::currentRowChanged, this, [this] { selectionChanged(); });

    auto *side = new QVBoxLayout;
    side->addWidget(m_moveUpButton);
    side->addWidget(m_moveDownButton);
    side->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(m_tableView, 1);
    row->addLayout(side);

    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(tr("キャンセル"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TQTabOrderChangeWindowController::dialogOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &TQTabOrderChangeWindowController::dialogCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(row, 1);
    layout->addWidget(buttons);
    // Comes last because fill() touches the list and both buttons. Row -1 selects nothing, so both
    // buttons start disabled.
    fill(-1);
}

void TQTabOrderChangeWindowController::fill(int selectRow)
{
    // Clearing and refilling would otherwise report row changes while the list is only partly
    // built. The buttons are updated once, at the end.
    const QSignalBlocker block(m_tableView);
    m_tableView->clear();
    for (int r = 0; r < m_order.size(); ++r) {
        auto *item = new QListWidgetItem(m_names.value(m_order[r]));
        // The own pane stays first: shown in grey, it cannot be chosen.
        if (r == 0) {
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            // This stops selection, but the row can still become the current one; the buttons stay
            // off then because TQTabLogic refuses row 0.
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable));
        }
        m_tableView->addItem(item);
    }
    m_tableView->setCurrentRow(selectRow);
    selectionChanged();
}

void TQTabOrderChangeWindowController::selectionChanged()
{
    const int row = m_tableView->currentRow();
    const int count = int(m_order.size());
    m_moveUpButton->setEnabled(TQTabLogic::canMoveUp(row, count));
    m_moveDownButton->setEnabled(TQTabLogic::canMoveDown(row, count));
}

void TQTabOrderChangeWindowController::moveUp()
{
    const int row = m_tableView->currentRow();
    // Needed although TQTabLogic::moveUp() checks too: without it a refused move would still shift
    // the selection through fill().
    if (!TQTabLogic::canMoveUp(row, int(m_order.size())))
        return;
    m_order = TQTabLogic::moveUp(m_order, row);
    // The selection follows the moved pane, so repeated clicks carry it on. From order 0, 1, 2,
    // row 2 gives 0, 2, 1 with row 1 selected, and Up is then disabled.
    fill(row - 1);
}

void TQTabOrderChangeWindowController::moveDown()
{
    const int row = m_tableView->currentRow();
    // Refuses the last row, the fixed first row and no selection.
    if (!TQTabLogic::canMoveDown(row, int(m_order.size())))
        return;
    m_order = TQTabLogic::moveDown(m_order, row);
    fill(row + 1);
}
