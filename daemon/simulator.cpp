/*
 * Answers the route table of the current simulated backend, or an empty list while none is set.
 */
#include "daemon/simulator.h"

#include "daemon/simbackend.h"

QStringList TQSimulatorService::routeTable() { return m_backend ? m_backend->routeTable() : QStringList(); }
