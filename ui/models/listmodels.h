#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <memory>

class TQSsidInfo;

// The networks of a scan as rows: the network's name and its signal image.
class TQNetworkListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using SsidList = QList<std::shared_ptr<TQSsidInfo>>;
    enum Column { NameColumn = 0, SignalColumn = 1, ColumnCount = 2 };

    // The headers are the window's (its texts, its language).
    explicit TQNetworkListModel(const QStringList &headers, QObject *parent = nullptr);

    void setNetworks(const SsidList &networks);
    SsidList networks() const { return m_networks; }
    std::shared_ptr<TQSsidInfo> network(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_headers;
    SsidList m_networks;
};

// Local files as rows, in the order given: each shown by its name, its
// whole path in the tool tip.
class TQFileListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TQFileListModel(const QString &header, QObject *parent = nullptr);

    void setPaths(const QStringList &paths);
    QStringList paths() const { return m_paths; }
    // Takes these rows away (rows out of range are passed over).
    void removeRowsOf(QList<int> rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString m_header;
    QStringList m_paths;
};
