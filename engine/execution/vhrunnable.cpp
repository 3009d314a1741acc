// Queries of a planned application, for the call interface.
#include "engine/execution/vhrunnable.h"

#include "engine/execution/ApplicationPlanner.h"

RunStatistics* vhrunnable_statistics(RunnableUnifiedApplication* application) {
  return application != nullptr ? runnableapplication_get_statistics(application) : nullptr;
}

int vhrunnable_selected_join_side(RunnableUnifiedApplication* application) {
  return application != nullptr ? runnableapplication_get_selected_join_side(application) : 1;
}
