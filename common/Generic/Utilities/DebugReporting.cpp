// The custom debug-reporting hook callers may call at start-up; nothing needs initialising here.
#include "talvane/debug_reporting.h"

void initializeCustomDebugReporting(void) {}
