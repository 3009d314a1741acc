// The engine run's environment as the database layer sees it: the adapter that the engine's
// planned run fills (date and time, Unicode services, activity scheduler, time trace, trace
// logger). Connections and statements keep a pointer to it and never own it.
#pragma once

#include "common/HalvornEngine/HalvornEngineInterfaces.h"

using HalvornEngineExecutionEnvironment = HalvornEngineExecutionEnvironmentAdapter;
