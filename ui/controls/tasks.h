#pragma once

// The windows' tasks live with the task pool now (core/tasks.h), where the
// runtime's commands use them too; this name stays for the files that
// still include it.
#include "core/tasks.h"
