#pragma once

#include "ui/models/memberlistmodel.h"

#include <QWidget>

class QCheckBox;
class QPushButton;
class QTableView;

// The part the member windows share: a three-state "all" box and a search
// button above a table of the members a filter offers, each with its check
// mark. The "all" box marks the offered rows its rule picks (every one by
// default) and unmarks the others; a mark of the user's sets the box to
// what the offered rows carry. Nobody offered when it is first shown: the
// search is asked for at once, once the window is up.
class TQMemberPicker : public QWidget
{
    Q_OBJECT

public:
    // The picker shows filter (which it takes as a child) through its view.
    TQMemberPicker(TQMemberFilter *filter, const QString &allText, const QString &searchText, const QString &searchName,
                   QWidget *parent = nullptr);

    TQMemberListModel *model() const { return m_filter->members(); }
    TQMemberFilter *filter() const { return m_filter; }
    QCheckBox *allCheckButton() const { return m_allCheckButton; }
    QTableView *tableView() const { return m_tableView; }
    void setAllRule(TQMemberFilter::Rule rule) { m_allRule = std::move(rule); }

    // Runs the search behind the busy window, then shows the members
    // afterwards() lists at its end, every mark and the box off.
    void search(const std::function<void()> &work, const std::function<TQMemberListModel::Members()> &afterwards);
    void reset(const TQMemberListModel::Members &members);

signals:
    // The search button, or the first showing with no member offered.
    void searchClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void toggleAll();
    void showSummary();

    TQMemberFilter *m_filter;
    TQMemberFilter::Rule m_allRule;
    QCheckBox *m_allCheckButton;
    QTableView *m_tableView;
    bool m_shown = false;
};
