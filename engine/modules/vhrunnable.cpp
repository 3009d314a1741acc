// Queries of a planned application. Planned runs are not made yet, so no invocation holds a
// runnable application and these answer as for an application without figures.
#include "engine/modules/vhrunnable.h"

RunStatistics* vhrunnable_statistics(RunnableUnifiedApplication*) { return nullptr; }

int vhrunnable_selected_join_side(RunnableUnifiedApplication*) { return 1; }
