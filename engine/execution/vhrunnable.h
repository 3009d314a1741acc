// What the call interface asks of a planned (runnable) application.
#pragma once

class RunnableUnifiedApplication;
struct RunStatistics;

// The statistics object of the runnable application, or none.
RunStatistics* vhrunnable_statistics(RunnableUnifiedApplication* application);
// The join side the runnable application's later calls refer to.
int vhrunnable_selected_join_side(RunnableUnifiedApplication* application);
