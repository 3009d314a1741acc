// Time-trace table. The table and its report come with the time-trace module.
#include "engine/api/vhtt.h"

void vhtt_create() {}
