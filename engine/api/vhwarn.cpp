// Messages issued at once: warnings that carry the pending messages with them.
#include "engine/api/vhwarn.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/MessageFormatting/MessageFormatter.h"
#include "common/MessageFormatting/TextMessageFormatter.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/modules/RunContext.h"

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

void vhperr_print_info(int number, void* associated, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  MessageRecord* record = vhmsg_build_v(number, 1, count, inserts);
  va_end(inserts);
  record->additionalProperty = associated;
  MessageFormatter* formatter = runcontext_get_message_formatter();
  static TextMessageFormatter fallback;
  char* text = nullptr;
  vhmsgout_lock();
  message_formatter_format(formatter != nullptr ? formatter : &fallback, nullptr, record, &text);
  if (text != nullptr) std::fputs(text, vhmsglog_stream());
  vhmsgout_unlock();
  std::free(text);
  vhmsg_free_chain(record);
}

void vhpfwarn(int number, int count, ...) {
  MessageChannel* warning = vhmsgctl_warning_channel();
  if (warning->performance == 2) return;
  va_list inserts;
  va_start(inserts, count);
  vhmsg_queue_v(number, 2, count, inserts);
  va_end(inserts);
  vhrptei(warning, vhmsg_take_pending(), 1);
}
