// The statistics entry that the engine's own modules use.
#pragma once

struct RunStatistics;

// Hands out the statistics object of the runnable application or of the application type
// (states 5-7). Returns the raw status, with 111 mapped to -1.
int varn_statistic_internal(RunStatistics** statistics, int handle);
