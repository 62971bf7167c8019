#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <functional>
#include <memory>

class TQMemberInfo;

// The members of the registry as rows: name (with the row's check mark in
// Qt::CheckStateRole), kind, address and the unread messages of the
// conversation of this user and the member. The rows are the registry's own
// records; the marks are the model's, so that a window's marks never touch
// the registry's (those of a running multicast among them).
//
// Once followRegistry() is called the rows follow the registry's
// notifications: a member that came is added at the end, a changed one
// shows its new values (and is added when it was not listed), members that
// left go. The unread column follows the message store.
class TQMemberListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using Member = std::shared_ptr<TQMemberInfo>;
    using Members = QList<Member>;
    enum Column { NameColumn = 0, KindColumn = 1, AddressColumn = 2, UnreadColumn = 3, ColumnCount = 4 };
    // How many rows may carry a mark: any number, or one (a new mark takes
    // the others away).
    enum class Marks { Many, One };
    // The words of the kind column, in the window's language.
    using KindText = std::function<QString(const TQMemberInfo &)>;

    // The headers are the window's (its texts, its language).
    TQMemberListModel(Marks marks, KindText kindText, const QStringList &headers, QObject *parent = nullptr);

    // New rows, every mark off.
    void setMembers(const Members &members);
    void followRegistry();

    Member member(int row) const;
    Members members() const;
    bool isChecked(int row) const;
    // Marks every row the rule picks and unmarks the others; tells
    // dataChanged but not checkToggled.
    void markWhere(const std::function<bool(const TQMemberInfo &)> &rule);
    // The conversation of this user and the member alone.
    static QString chatKeyOf(const TQMemberInfo &member);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Qt::CheckStateRole on the name column: the user's mark of a row.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // The user marked or unmarked this row (through setData).
    void checkToggled(int row);

private:
    struct Row
    {
        Member member;
        bool checked = false;
    };
    int rowOf(const QString &memberId) const;
    void append(const Member &member);
    void removeIds(const QStringList &memberIds);
    void rowChanged(int row, int firstColumn = NameColumn, int lastColumn = ColumnCount - 1);

    Marks m_marks;
    KindText m_kindText;
    QStringList m_headers;
    QList<Row> m_rows;
};

// The rows of a member list a window offers: those its rule accepts, with
// the columns up to lastColumn. Re-judged as the rows change.
class TQMemberFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using Rule = std::function<bool(const TQMemberInfo &)>;
    TQMemberFilter(TQMemberListModel *members, Rule rule, int lastColumn, QObject *parent = nullptr);

    TQMemberListModel *members() const { return m_members; }
    bool offers(const TQMemberInfo &member) const { return !m_rule || m_rule(member); }
    // The offered rows, in order; the marked ones among them.
    TQMemberListModel::Members offered() const;
    TQMemberListModel::Members marked() const;
    // The "all" box of the offered rows: on when each is marked (or there
    // is none), off when none is, mixed otherwise.
    Qt::CheckState summary() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;

private:
    TQMemberListModel *m_members;
    Rule m_rule;
    int m_lastColumn;
};
