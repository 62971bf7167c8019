#pragma once

#include "ui/controls/modaldialog.h"
#include "ui/models/memberlistmodel.h"

#include <QList>
#include <Qt>
#include <memory>

class QTableView;
class TQMemberInfo;
class TQMemberPicker;

// "MemberListWindow": the members of the registry with a check mark each,
// a three-state "all" box (it marks the server members) and a search
// button. OK answers the marked members in list order; the client software
// lets one member be marked and has no "all" box. Each row shows the
// member's unread messages (of the conversation of the two); a double
// click on such a row opens that conversation. The list follows the
// registry while the window is open.
class TQMemberListWindowController : public TQModalDialog
{
    Q_OBJECT

public:
    using Members = TQMemberListModel::Members;
    static constexpr int UnreadColumn = TQMemberListModel::UnreadColumn;

    explicit TQMemberListWindowController(bool isServerSoft, QWidget *parent = nullptr);

    Members userList() const;
    Members selectedMemberList() const { return m_selected; }
    Qt::CheckState allCheckState() const;
    QTableView *tableView() const;
    TQMemberListModel *model() const;
    // The conversation of this user and the member alone.
    static QString chatKeyOf(const TQMemberInfo &member) { return TQMemberListModel::chatKeyOf(member); }
    // The conversation with the member of this row of model().
    void openConversation(int row);

public slots:
    void refreshView();
    void confirm();

private:
    Members m_selected;
    TQMemberPicker *m_picker;
};
