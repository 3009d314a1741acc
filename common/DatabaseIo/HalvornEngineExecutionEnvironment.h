// The engine run's environment as the database layer sees it (date and time, Unicode services,
// activity scheduler, time trace, execution controller, trace logger). Connections and
// statements keep a pointer to it and never own it.
#pragma once

#include "common/HalvornEngine/HalvornEngineExecutionEnvironment.h"
