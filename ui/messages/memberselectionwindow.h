#pragma once

#include "ui/controls/modaldialog.h"

#include <QList>
#include <Qt>
#include <memory>

class QCheckBox;
class QTableWidget;
class TQMemberInfo;

// The member selection of the message and multicast windows: the online
// members a rule offers, a check mark each and a three-state "all" box; a
// registry without any is searched first behind the busy window. OK
// answers the marked members in list order.
//
// The rows are copies of the registry's records, marked here alone: the
// marks of the registry's own records also tell a running multicast which
// member is still being sent to, and a dialog must not change them.
class TQMemberSelectionWindow : public TQModalDialog
{
    Q_OBJECT

public:
    using Members = QList<std::shared_ptr<TQMemberInfo>>;

    Members userList() const { return m_userList; }
    Members selectedMemberList() const { return m_selected; }
    QCheckBox *allCheckButton() const { return m_allCheckButton; }
    QTableWidget *tableView() const { return m_tableView; }

    // The all box for these marks: on when every member is marked (or
    // there is none), off when none is, mixed otherwise.
    static Qt::CheckState summary(const Members &members);

    void refreshView();
    void searchMember();
    void toggleCheckState();
    void checkedChanged(int row, bool checked);
    void setSummaryState();
    void dialogOK();

protected:
    TQMemberSelectionWindow(const QString &objectName, const QString &title, QWidget *parent);
    // Whether the rule offers this member.
    virtual bool offers(const TQMemberInfo &member) const = 0;
    void windowDidLoad();
    void showEvent(QShowEvent *event) override;

private:
    void offerOnline();
    void reloadTable();

    Members m_userList;
    Members m_selected;
    QCheckBox *m_allCheckButton;
    QTableWidget *m_tableView;
    bool m_loaded = false;
    bool m_filling = false;
};

// "SendMemberSelectionWindow": every online member but the mobile
// applications.
class TQSendMemberSelectionWindowController : public TQMemberSelectionWindow
{
    Q_OBJECT
public:
    explicit TQSendMemberSelectionWindowController(QWidget *parent = nullptr);

protected:
    bool offers(const TQMemberInfo &member) const override;
};
