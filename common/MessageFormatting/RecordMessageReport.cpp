/*
 * Packs a variable list of insert triples into a new message record and issues it through the
 * warning channel before returning.
 */
#include "common/MessageFormatting/RecordMessageReport.h"

#include <cstdarg>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"

int record_message_report(const void* record, int, int, int unlimited, int number, int severity,
                          int count, ...) {
  // Showing the record behind the message needs the record information of the record layouts.
  if (record != nullptr) vh_raise_not_built();
  MessageRecord* message = vhmsg_new_record(number, severity, 0);
  va_list inserts;
  va_start(inserts, count);
  // Each insert takes three arguments in the order type, pointer, length. va_arg can't detect the
  // end of the list, so count must equal the number of triples passed, not the number of
  // arguments.
  for (int i = 0; i < count; ++i) {
    const int type = va_arg(inserts, int);
    const void* pointer = va_arg(inserts, const void*);
    const int length = va_arg(inserts, int);
    vheitarg(message, type, pointer, length);
  }
  va_end(inserts);
  vhrptei(vhmsgctl_warning_channel(), message, unlimited);
  return 0;
}
