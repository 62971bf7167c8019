/*
 * Registers the snapshot type so that queued signals can carry it.
 */
#include "members/membernotifier.h"

TQMemberRegistryNotifier::TQMemberRegistryNotifier(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<TQMemberSnapshot>("TQMemberSnapshot");
}
