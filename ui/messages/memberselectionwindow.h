#pragma once

#include "ui/controls/modaldialog.h"
#include "ui/models/memberlistmodel.h"

#include <QList>
#include <Qt>
#include <memory>

class QCheckBox;
class QTableView;
class TQMemberInfo;
class TQMemberPicker;

// The member selection of the message and multicast windows: the online
// members a rule offers, a check mark each and a three-state "all" box; a
// registry without any is searched first behind the busy window. The list
// follows the registry while the window is open. OK answers the marked
// members in list order.
//
// The answer is copies of the registry's records: the marks of a running
// multicast are set on the members it was given, and a dialog must not
// reach the registry's own.
class TQMemberSelectionWindow : public TQModalDialog
{
    Q_OBJECT

public:
    using Members = TQMemberListModel::Members;

    // The offered members, in list order.
    Members userList() const;
    Members selectedMemberList() const { return m_selected; }
    QCheckBox *allCheckButton() const;
    QTableView *tableView() const;
    TQMemberFilter *filter() const;

    void refreshView();
    void searchMember();
    void dialogOK();

protected:
    TQMemberSelectionWindow(const QString &objectName, const QString &title, QWidget *parent);
    // Whether the rule offers this member.
    virtual bool offers(const TQMemberInfo &member) const = 0;
    void windowDidLoad();

private:
    Members m_selected;
    TQMemberPicker *m_picker = nullptr;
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
