// The per-thread current record.
#include "engine/modules/RecordInstance.h"

namespace {
thread_local RecordInstance* t_current = nullptr;
}

RecordInstance* recordinstance_get_current() { return t_current; }

void recordinstance_set_current(RecordInstance* record) { t_current = record; }
