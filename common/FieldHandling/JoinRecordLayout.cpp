// The joined record's header; see JoinRecordLayout.h.
#include "common/FieldHandling/JoinRecordLayout.h"

int32_t vh_join_record_length() { return static_cast<int32_t>(sizeof(int16_t)); }
