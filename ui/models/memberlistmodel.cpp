/*
 * Keeps a flat list of member records, each with a check mark, for Qt views, and narrows that list
 * for a window through a proxy. Registry notifications are matched to rows by member id, and each
 * change of the rows is announced to the views, which is also what makes the proxy judge a row
 * anew. The marks live in the source rows, so the proxy turns its own row numbers into source rows
 * before it asks for a mark or a member.
 */
#include "ui/models/memberlistmodel.h"

#include "core/chatmsgmanager.h"
#include "core/chatnotifier.h"
#include "core/memberinfo.h"
#include "core/usersetting.h"
#include "members/membermanager.h"
#include "members/membernotifier.h"

TQMemberListModel::TQMemberListModel(Marks marks, KindText kindText, const QStringList &headers, QObject *parent)
    : QAbstractTableModel(parent), m_marks(marks), m_kindText(std::move(kindText)), m_headers(headers)
{
}

void TQMemberListModel::setMembers(const Members &members)
{
    // A reset tells views and the proxy to drop what they hold about the old rows, such as
    // selections and indexes. The marks vanish with the rows, and checkToggled is not emitted for
    // them.
    beginResetModel();
    m_rows.clear();
    // Null entries are left out here and in append(), which is why the other methods can
    // dereference a row's member without testing it.
    for (const auto &m : members)
        if (m)
            m_rows.append({m, false});
    endResetModel();
}

void TQMemberListModel::followRegistry()
{
    // The registry tells on the thread that changed it; the changes come
    // here queued, in their order.
    TQMemberRegistryNotifier *registry = TQMemberManager::notifier();
    connect(registry, &TQMemberRegistryNotifier::memberAdded, this, [this](const TQMemberSnapshot &member) {
        // The member may be listed already, for instance by a setMembers() call made while this
        // news was still queued; the test keeps it from appearing twice. The signal carries a
        // snapshot, so the record to list is fetched from the manager by id.
        if (rowOf(member->memberId()) < 0)
            append(TQMemberManager::findByMemberId(member->memberId()));
    });
    connect(registry, &TQMemberRegistryNotifier::memberChanged, this, [this](const TQMemberSnapshot &member) {
        const int row = rowOf(member->memberId());
        if (row < 0)
            append(TQMemberManager::findByMemberId(member->memberId()));
        else
            rowChanged(row); // the row is the registry's own record
    });
    connect(registry, &TQMemberRegistryNotifier::membersRemoved, this, &TQMemberListModel::removeIds);
    connect(TQChatMsgManager::notifier(), &TQChatNotifier::unreadChanged, this, [this] {
        // The handler is not told which conversation changed, so the whole column is announced and
        // data() asks for each count again. With no rows the last row would be -1, hence the test.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, UnreadColumn), index(int(m_rows.size()) - 1, UnreadColumn));
    });
}

TQMemberListModel::Member TQMemberListModel::member(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].member : nullptr;
}

TQMemberListModel::Members TQMemberListModel::members() const
{
    Members all;
    for (const Row &r : m_rows)
        all << r.member;
    return all;
}

bool TQMemberListModel::isChecked(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows[row].checked;
}

void TQMemberListModel::markWhere(const std::function<bool(const TQMemberInfo &)> &rule)
{
    // The rule alone decides and Marks::One is not applied here, so for such a model the rule has
    // to pick at most one row.
    for (Row &r : m_rows)
        r.checked = rule(*r.member);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, NameColumn), index(int(m_rows.size()) - 1, NameColumn), {Qt::CheckStateRole});
}

QString TQMemberListModel::chatKeyOf(const TQMemberInfo &member)
{
    // The key is made from both ids; an empty string takes the place of this user's id while none
    // is set.
    return TQChatMsgManager::makeChatKey({TQUserSetting::userId().value_or(QString()), member.memberId()});
}

int TQMemberListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TQMemberListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TQMemberListModel::data(const QModelIndex &index, int role) const
{
    // Refuses indexes of another model and rows or columns out of range, so the access to m_rows
    // below stays within the list.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &r = m_rows[index.row()];
    const TQMemberInfo &m = *r.member;
    // Only the name column answers this role; the others end in an empty value, for which views
    // draw no box.
    if (role == Qt::CheckStateRole && index.column() == NameColumn)
        return r.checked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && index.column() == UnreadColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NameColumn: return m.memberName();
    case KindColumn: return m_kindText ? m_kindText(m) : QString();
    case AddressColumn: return m.memberIp();
    case UnreadColumn: {
        // Looked up at each call instead of being kept in the row, so announcing the column is
        // enough to show a new count. Zero is shown as blank.
        const int unread = TQChatMsgManager::unreadCount(chatKeyOf(m));
        return unread > 0 ? QString::number(unread) : QString();
    }
    }
    return {};
}

QVariant TQMemberListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and sections without a text go to the base class, which
    // numbers the sections from 1.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TQMemberListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    // Qt::ItemIsSelectable is absent, so the check mark is the one choice a user can make in a
    // row.
    return index.column() == NameColumn ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled;
}

bool TQMemberListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != NameColumn
        || !index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int row = index.row();
    // A partly checked value counts as off.
    const bool on = value.value<Qt::CheckState>() == Qt::Checked;
    m_rows[row].checked = on;
    rowChanged(row, NameColumn, NameColumn);
    // Under Marks::One the new mark is set first and the old one cleared after. With row 2 marked
    // and row 5 clicked, row 5 goes on, row 2 goes off, and checkToggled(5) follows once.
    if (on && m_marks == Marks::One)
        for (int other = 0; other < m_rows.size(); ++other)
            if (other != row && m_rows[other].checked) {
                m_rows[other].checked = false;
                rowChanged(other, NameColumn, NameColumn);
            }
    // Comes last, so that a listener reading the marks finds them settled.
    emit checkToggled(row);
    return true;
}

int TQMemberListModel::rowOf(const QString &memberId) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].member->memberId().compare(memberId, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

void TQMemberListModel::append(const Member &member)
{
    if (!member)
        return; // gone again before its news came
    // The new row's number is the old count: with three rows (0 to 2) the member becomes row 3. Qt
    // needs to hear of it before the list grows.
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.append({member, false});
    endInsertRows();
}

void TQMemberListModel::removeIds(const QStringList &memberIds)
{
    // Runs from the end so that a removal leaves the numbers of the rows still to be visited as
    // they are: of rows 1 and 3, row 3 goes first and row 1 is still row 1. Each row is announced
    // alone, since those leaving need not be neighbours.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (!memberIds.contains(m_rows[row].member->memberId(), Qt::CaseInsensitive))
            continue;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
}

void TQMemberListModel::rowChanged(int row, int firstColumn, int lastColumn)
{
    emit dataChanged(index(row, firstColumn), index(row, lastColumn));
}

TQMemberFilter::TQMemberFilter(TQMemberListModel *members, Rule rule, int lastColumn, QObject *parent)
    : QSortFilterProxyModel(parent), m_members(members), m_rule(std::move(rule)), m_lastColumn(lastColumn)
{
    setSourceModel(members);
}

TQMemberListModel::Members TQMemberFilter::offered() const
{
    TQMemberListModel::Members rows;
    for (int row = 0; row < rowCount(); ++row)
        rows << m_members->member(mapToSource(index(row, 0)).row());
    return rows;
}

TQMemberListModel::Members TQMemberFilter::marked() const
{
    TQMemberListModel::Members rows;
    for (int row = 0; row < rowCount(); ++row) {
        const int source = mapToSource(index(row, 0)).row();
        if (m_members->isChecked(source))
            rows << m_members->member(source);
    }
    return rows;
}

Qt::CheckState TQMemberFilter::summary() const
{
    const int rows = rowCount();
    int marked = 0;
    for (int row = 0; row < rows; ++row)
        marked += m_members->isChecked(mapToSource(index(row, 0)).row()) ? 1 : 0;
    // Tested before the zero case, so that an empty list (0 of 0) gives Checked. Two marked of
    // three give PartiallyChecked.
    if (marked == rows)
        return Qt::Checked;
    return marked == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
}

bool TQMemberFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const auto member = m_members->member(sourceRow);
    return member && offers(*member);
}

bool TQMemberFilter::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    // The limit is inclusive: 1 keeps the name and kind columns.
    return sourceColumn <= m_lastColumn;
}
