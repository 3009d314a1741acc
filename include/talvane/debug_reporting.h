/* Start-up hook for custom debug reporting. */
#ifndef TALVANE_DEBUG_REPORTING_H
#define TALVANE_DEBUG_REPORTING_H

#include "talvane/export.h"

/* Takes nothing, does nothing; kept for callers that call it at start-up. */
TLV_EXPORT void initializeCustomDebugReporting(void);

#endif
