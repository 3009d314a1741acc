// The run-time services the invocation frame calls: memory areas, locks, switches, the
// master-thread holder and the version text.
#pragma once

#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhthread.h"
#include "engine/api/vhversion.h"
