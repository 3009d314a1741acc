/*
 * Turns an exception message and its chained ones into a chain of engine message records, issues
 * that chain to the log stream in one call and frees it before returning.
 */
#include "engine/api/VHTraceExceptionNotifier.h"

#include <climits>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhperr.h"
#include "engine/records/vhrtsvc.h"

namespace {
constexpr int kTraceProductKey = 14;
}

void VHTraceExceptionNotifier::notify(BasicExceptionMessage* message) {
  notifyException(message, true);
}

void VHTraceExceptionNotifier::notifyException(BasicExceptionMessage* message, bool mustReport) {
  // Callers must pass true, as notify does; false counts as an internal error rather than a
  // request to stay silent.
  if (!mustReport) reportInternalError("VHTraceExceptionNotifier", 99);
  MessageRecord* first = nullptr;
  MessageRecord* last = nullptr;
  ExceptionStackHelper::toMessageRecords(*message, true, false, false, &first, &last);
  MessageRepeatLimit every{INT_MAX, 0};
  vhmsg_issue_limited(vhmsglog_stream(), kTraceProductKey, &every, first);
  vhmsg_free_chain(first);
}
