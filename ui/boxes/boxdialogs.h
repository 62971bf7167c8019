#pragma once

#include "boxes/boxinfo.h"
#include "ui/controls/modaldialog.h"

#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// Which boxes of this computer's device are published: one check box per
// box and a three-state "all" box above them. OK stores every box's state.
class TQPublishBoxSelectionWindowController : public TQModalDialog
{
    Q_OBJECT
public:
    explicit TQPublishBoxSelectionWindowController(QWidget *parent = nullptr);
    const QList<TQBoxInfo> &boxList() const { return m_boxList; }
    QCheckBox *allCheckButton() const { return m_all; }
    // A row's check box as the user would click it.
    void setChecked(int row, bool on);
    void toggleCheckState();
    void setSummaryState();
    void save();

private:
    QList<TQBoxInfo> m_boxList;
    QCheckBox *m_all;
    QTableWidget *m_table;
};

// The name of a new box and whether it is published at once.
class TQNewBoxCreationWindowController : public TQModalDialog
{
    Q_OBJECT
public:
    explicit TQNewBoxCreationWindowController(QWidget *parent = nullptr);
    QString boxName() const { return m_boxName; }
    bool publish() const { return m_publish; }
    QLineEdit *field() const { return m_field; }
    QCheckBox *publishCheckBox() const { return m_publishBox; }
    // Empty when the name may be used; else the alert's message.
    static QString refusal(const QString &name);
    void checkAndClose();

private:
    QString m_boxName;
    bool m_publish = false;
    QLineEdit *m_field;
    QCheckBox *m_publishBox;
};

// A box's new name.
class TQBoxNameChangeWindowController : public TQModalDialog
{
    Q_OBJECT
public:
    explicit TQBoxNameChangeWindowController(const QString &boxName, QWidget *parent = nullptr);
    QString boxName() const { return m_boxName; }
    QLineEdit *field() const { return m_field; }
    static QString refusal(const QString &name);
    void checkAndClose();

private:
    QString m_boxName;
    QLabel *m_current;
    QLineEdit *m_field;
};
