#pragma once

#include "ui/mainwindow/menuvalidation.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>

class QAction;
class QActionGroup;
class QIcon;

// One QAction per command of the menu bar, made once: its text, shortcuts
// and icon, with the command as its data. The menus, the toolbar and the
// window's shortcuts all show these same actions, so that the enabling of
// the one validation function and the check marks reach each of them.
// Exclusive choices are action groups: Qt keeps their single check mark.
class TQActionRegistry : public QObject
{
    Q_OBJECT
public:
    explicit TQActionRegistry(QObject *parent);

    // The command's action, made here. Its objectName is the command's
    // selector ("memberList:").
    QAction *add(TQAction command, const QString &text, const QList<QKeySequence> &shortcuts = {});
    // The action of a command made by add (null for none).
    QAction *action(TQAction command) const { return m_actions.value(command); }
    QList<QAction *> actions() const;
    // The commands become one exclusive choice, each action checkable.
    QActionGroup *exclusive(std::initializer_list<TQAction> commands);
    // The command an action of this registry stands for.
    static TQAction command(const QAction *action);
    // Each action enabled as the menus' validation answers for the state.
    void validate(const TQUiState &state);

signals:
    void triggered(TQAction command);

private:
    QHash<TQAction, QAction *> m_actions;
};
