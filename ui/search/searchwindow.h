#pragma once

#include "members/membersearch.h"

#include <QTreeView>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QMimeData;
class TQSearchResultsModel;
class TQSearchResultsProxy;

// The list of a search across members: hits grouped under each member,
// dragged out of it like a pane's items.
class TQSearchResultsView : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    // What a drag of the selected rows carries.
    std::function<QMimeData *(const QModelIndexList &rows)> dragData;

Q_SIGNALS:
    void openPressed(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
};

// The window of a search across this computer and every member: the text,
// the hits arriving member by member, the counts, sorting by any column and
// a filter by kind. Opening a hit (double click, Return) asks for it to be
// shown in its member's pane; copying or dragging hits hands them to the
// panes' ordinary copy.
class TQSearchWindow : public QWidget
{
    Q_OBJECT
public:
    using TargetSource = std::function<QList<TQSearchTarget>()>;

    explicit TQSearchWindow(QWidget *parent = nullptr);
    ~TQSearchWindow() override;

    // Who is asked (default: this computer and every member of the registry).
    void setTargetSource(TargetSource source) { m_targets = std::move(source); }
    void setOptions(TQMemberSearchOptions options) { m_options = options; }

    // Starts a search for text (an empty text does nothing), stopping the one before.
    void startSearch(const QString &text);
    void stopSearch();
    bool searching() const;
    TQMemberSearch *search() const { return m_search.get(); }

    TQSearchResultsModel *model() const { return m_model; }
    TQSearchResultsProxy *proxy() const { return m_proxy; }
    TQSearchResultsView *view() const { return m_view; }
    QString countsText() const;
    QSize sizeHint() const override;

    // The hits of these rows of the view, all of the first one's member
    // (a drag or a copy comes from one member).
    TQSearchHitList hitsOf(const QModelIndexList &rows) const;
    QMimeData *mimeDataFor(const TQSearchHitList &hits) const;
    void copySelection();
    void openIndex(const QModelIndex &index);

Q_SIGNALS:
    // A hit to show in its member's pane.
    void openRequested(const TQSearchHit &hit, const TQSearchTarget &target);

private:
    void refreshCounts();
    static void retire(std::unique_ptr<TQMemberSearch> search);

    TargetSource m_targets;
    TQMemberSearchOptions m_options;
    std::unique_ptr<TQMemberSearch> m_search;
    TQSearchResultsModel *m_model;
    TQSearchResultsProxy *m_proxy;
    QLineEdit *m_text;
    QPushButton *m_start;
    QPushButton *m_stop;
    QComboBox *m_kind;
    TQSearchResultsView *m_view;
    QLabel *m_counts;
};
