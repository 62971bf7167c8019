/*
 * Keeps one action per command in a hash that add fills and the other methods read, so a command
 * has to be added before exclusive names it. Whatever triggers an action, the registry passes it
 * on as its own triggered signal carrying the command.
 */
#include "ui/mainwindow/actionregistry.h"

#include <QAction>
#include <QActionGroup>

TQActionRegistry::TQActionRegistry(QObject *parent) : QObject(parent)
{
}

QAction *TQActionRegistry::add(TQAction command, const QString &text, const QList<QKeySequence> &shortcuts)
{
    Q_ASSERT(!m_actions.contains(command));
    auto *action = new QAction(text, this);
    action->setObjectName(TQMenuValidation::selector(command));
    action->setData(QVariant::fromValue(command));
    action->setShortcuts(shortcuts);
    connect(action, &QAction::triggered, this, [this, command] { emit triggered(command); });
    m_actions.insert(command, action);
    return action;
}

QList<QAction *> TQActionRegistry::actions() const
{
    QList<QAction *> list;
    // The hash has no stable order, so the commands are walked by number: the list comes out in
    // the enumeration's order, without those never added.
    for (int i = 0; i < TQMenuValidation::Count; ++i)
        if (QAction *a = m_actions.value(TQAction(i)))
            list << a;
    return list;
}

QActionGroup *TQActionRegistry::exclusive(std::initializer_list<TQAction> commands)
{
    auto *group = new QActionGroup(this);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (TQAction c : commands) {
        QAction *a = m_actions.value(c);
        Q_ASSERT(a);
        a->setCheckable(true);
        group->addAction(a);
    }
    return group;
}

TQAction TQActionRegistry::command(const QAction *action)
{
    return action->data().value<TQAction>();
}

void TQActionRegistry::validate(const TQUiState &state)
{
    // Actions never added are not visited, so a state can be applied to a partly filled registry.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(TQMenuValidation::validate(it.key(), state));
}
