#pragma once

#include "members/membersearch.h"

#include <QAbstractItemModel>
#include <QSortFilterProxyModel>

// The hits of a search across members, grouped by member: one top row per
// member (its colour and name, and how its search stands) holding a row
// per hit with the columns name, folder, size and modified. Fed by the
// search's signals as its answers arrive.
class TQSearchResultsModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { Name, Folder, Size, Modified, ColumnCount };
    enum Role {
        SortRole = Qt::UserRole + 1, // the raw value a column sorts by
        KindRole,                    // TQFileIcons::Kind of a hit
        TargetRole,                  // the member's index among the targets
    };

    explicit TQSearchResultsModel(QObject *parent = nullptr);

    // A new search: its members as groups, nothing found yet. The model
    // follows the search's signals until the next reset.
    void reset(TQMemberSearch *search);
    void addHits(const TQSearchHitList &hits);
    void setEnd(int target, TQMemberSearch::End end);

    int hitCount() const { return m_hits; }
    int memberCount() const { return int(m_groups.size()); }
    int answeredCount() const;
    int searchingCount() const;
    int silentCount() const;
    // "12 found on 3 of 4 members; 1 still searching".
    QString countsText() const;

    // The hit of a row (none for a member's row).
    const TQSearchHit *hit(const QModelIndex &index) const;
    const TQSearchTarget *target(int target) const;
    // The name a member's group shows.
    static QString groupName(const TQSearchTarget &target);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void countsChanged();

private:
    struct Group
    {
        TQSearchTarget target;
        TQMemberSearch::End end = TQMemberSearch::End::Pending;
        QList<TQSearchHit> hits;
        QList<int> kinds;
        bool truncated = false;
    };
    QString stateText(const Group &g) const;

    QList<Group> m_groups;
    int m_hits = 0;
    quint64 m_run = 0;
};

// The hits sorted within each member (the members keep their order) and
// filtered by kind.
class TQSearchResultsProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    enum Filter { AllKinds, Folders, Documents, Images, Audio, Video, OtherFiles };

    explicit TQSearchResultsProxy(QObject *parent = nullptr);
    void setKindFilter(Filter filter);
    Filter kindFilter() const { return m_filter; }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;

private:
    Filter m_filter = AllKinds;
};
