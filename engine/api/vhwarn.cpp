// Messages issued at once: warnings that carry the pending messages with them.
#include "engine/api/vhwarn.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>

#include "engine/api/vhperr.h"

void vhperr_warn(int number, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  vhmsg_queue_v(number, 2, count, inserts);
  va_end(inserts);
  vhperr_report_pending();
}

void vhperr_warn_errno(int number, int count, ...) {
  const std::int32_t systemError = errno;
  va_list inserts;
  va_start(inserts, count);
  MessageRecord* record = vhmsg_queue_v(number, 2, count, inserts);
  va_end(inserts);
  vheiarg(record, kInsertSystemError, &systemError, 4);
  vhperr_report_pending();
}
