#pragma once

// The catalogue lives below the windows, so the command line and the
// headless run speak it too.
#include "core/translation.h"
