#pragma once

#include "ui/controls/modaldialog.h"

#include <QList>
#include <Qt>
#include <memory>

class QCheckBox;
class QTableWidget;
class TQMemberInfo;

// "MemberListWindow": the members of the registry with a check mark each,
// a three-state "all" box and a search button. OK answers the marked
// members in list order; the client software lets one member be marked.
// Each row shows the member's unread messages (of the conversation of the
// two); a double click on such a row opens that conversation.
class TQMemberListWindowController : public TQModalDialog
{
    Q_OBJECT

public:
    using Members = QList<std::shared_ptr<TQMemberInfo>>;

    explicit TQMemberListWindowController(bool isServerSoft, QWidget *parent = nullptr);

    Members userList() const { return m_userList; }
    Members selectedMemberList() const { return m_selected; }
    Qt::CheckState allCheckState() const;
    QTableWidget *tableView() const { return m_table; }
    static constexpr int UnreadColumn = 3;
    // The conversation of this user and the member alone.
    static QString chatKeyOf(const TQMemberInfo &member);
    void openConversation(int row);

    // The rules, on a list without a window.
    static Qt::CheckState summary(const Members &members);
    static void markServers(const Members &members, bool on);
    static void rowChecked(const Members &members, int row, bool checked, bool isServerSoft);

public slots:
    void refreshView();
    void toggleCheckState();
    void checkedChanged(int row, bool checked);
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reloadTable();

    bool m_isServerSoft;
    bool m_loaded = false;
    bool m_searching = false; // a search this window started is running
    Members m_userList;
    Members m_selected;
    QCheckBox *m_allCheckButton;
    QTableWidget *m_table;
    bool m_filling = false;
};
