// Messages about one record (see vhrecrpt.h).
#include "engine/api/vhrecrpt.h"

#include <cstdarg>

#include "engine/api/vhperr.h"

namespace {
// Reports a numbered message about a record, with inserts passed on from the caller's variable
// arguments. If requested, the record's bytes are queued first under message 1888, a negative
// length counting as 0.
constexpr int kMsgRecord = 1888;  // RECORD: the record in error
}

void record_message_report(const char* data, int32_t length, int32_t showRecord,
                           int32_t reserved, int number, int severity, int count, ...) {
  (void)reserved;
  if (data != nullptr && showRecord != 0) {
    vhmsg_queue(kMsgRecord, severity, 1, kInsertHex, data, length > 0 ? length : 0);
  }
  va_list inserts;
  va_start(inserts, count);
  vhperr_v(number, severity, nullptr, count, inserts);
  va_end(inserts);
}
