/*
 * Ties the "all" box, the search button and the table to one filter and its member model. A press
 * on the box goes through toggleAll() to the model's marks, while a mark toggled in the model
 * comes back through checkToggled to showSummary(), which redraws the box. The owner answers
 * searchClicked by calling search(), which runs the work and then hands the fresh members to
 * reset().
 */
#include "ui/controls/memberpicker.h"

#include "core/memberinfo.h"
#include "runtime/processingwindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

TQMemberPicker::TQMemberPicker(TQMemberFilter *filter, const QString &allText, const QString &searchText,
                               const QString &searchName, QWidget *parent)
    : QWidget(parent), m_filter(filter)
{
    // From here on the filter is deleted with the picker, whatever parent it had before.
    m_filter->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    m_allCheckButton = new QCheckBox(allText);
    m_allCheckButton->setObjectName(QStringLiteral("allCheckButton"));
    // clicked comes from a press only, not from setCheckState(), so reset(), toggleAll() and
    // showSummary() can set the box without starting toggleAll() again.
    connect(m_allCheckButton, &QCheckBox::clicked, this, &TQMemberPicker::toggleAll);
    top->addWidget(m_allCheckButton);
    top->addStretch();
    auto *search = new QPushButton(searchText);
    search->setObjectName(searchName);
    connect(search, &QPushButton::clicked, this, &TQMemberPicker::searchClicked);
    top->addWidget(search);
    layout->addLayout(top);

    m_tableView = new QTableView;
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setModel(m_filter);
    QHeaderView *header = m_tableView->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(TQMemberListModel::NameColumn, QHeaderView::Stretch);
    m_tableView->verticalHeader()->hide();
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_tableView);
    connect(model(), &TQMemberListModel::checkToggled, this, &TQMemberPicker::showSummary);
}

void TQMemberPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The zero timer lets the show event return first; a search started here would open its busy
    // window in the middle of it.
    if (m_filter->rowCount() == 0)
        QTimer::singleShot(0, this, &TQMemberPicker::searchClicked);
}

void TQMemberPicker::search(const std::function<void()> &work,
                            const std::function<TQMemberListModel::Members()> &afterwards)
{
    // The registry's news of the search are served while the busy window
    // is up: they are queued before its end.
    TQProcessingWindowController::run(work);
    reset(afterwards());
}

void TQMemberPicker::reset(const TQMemberListModel::Members &members)
{
    model()->setMembers(members);
    m_allCheckButton->setTristate(false);
    m_allCheckButton->setCheckState(Qt::Unchecked);
}

void TQMemberPicker::toggleAll()
{
    // Qt has already moved the box on when clicked arrives: a partly checked box is now Checked
    // and so marks, a checked one is Unchecked and clears.
    const bool on = m_allCheckButton->checkState() != Qt::Unchecked;
    model()->markWhere([this, on](const TQMemberInfo &m) {
        return on && m_filter->offers(m) && (!m_allRule || m_allRule(m));
    });
    m_allCheckButton->setTristate(false);
    m_allCheckButton->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TQMemberPicker::showSummary()
{
    const Qt::CheckState state = m_filter->summary();
    // Three states are allowed only while the marks are mixed; otherwise a press on an empty box
    // would stop at the partial state.
    m_allCheckButton->setTristate(state == Qt::PartiallyChecked);
    m_allCheckButton->setCheckState(state);
}
