// One-byte signed integer conversions and small run-time routines beside the descriptor modules.
#include "engine/definitions/vhbytecv.h"

#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhswitch.h"
#include "engine/fields/RecordInstance.h"
#include "engine/sort/vhkeycmp.h"

namespace {

// Converts between signed bytes and other types, compares and maps characters, and guards sortwork
// operations. Conversions to and from types without a direct routine go through a 32-bit integer,
// using a converter the caller supplies and an inner status record whose detail is copied back.
// Results are codes: 42 for success, otherwise a message number, which is also raised when the
// status or the current record asks for it.
constexpr int kSuccess = 42;
constexpr int kMsgInternalError = 20;
constexpr int kMsgStopRequested = 77;

// Raises a failed conversion's message resumably when the status (or the current record) asks
// for it; returns the message number for the converter to return.
int conversionFailed(int number, const ConversionStatus* status) {
  if (vh_conversion_raises(status) != 0) vhperr_raise_resumable(number, 0);
  return number;
}

// Callers may pass no status record; the detail is then dropped.
void setDetail(void* status, int32_t detail) {
  if (status != nullptr) static_cast<ConversionStatus*>(status)->position = detail;
}

int32_t detailOf(const void* status) {
  return status != nullptr ? static_cast<const ConversionStatus*>(status)->position : 0;
}

// Unwinds to the guarded sortwork operation only for a stop request; an internal error stops
// the process through the outer frames as everywhere else.
int sortworkFrameHandler(ErrorFrame*, int*) {
  MessageRecord* pending = vhmsg_first_pending();
  // With no message pending there is nothing to show a stop request, so the frame declines, as it
  // does for every number but 77.
  if (pending == nullptr || pending->number == kMsgInternalError) return kFrameDecline;
  return pending->number == kMsgStopRequested ? kFrameJump : kFrameDecline;
}

}  // namespace

// Both lengths are ignored: one byte is read and a whole double written. The byte 0xFF gives -1.0.
// Copying with memcpy lets the target lie at any alignment.
int vh_byte_to_double(const void* source, int32_t, void* target, int32_t, ConversionStatus* status) {
  const auto value = static_cast<int8_t>(*static_cast<const unsigned char*>(source));
  const double result = value;
  std::memcpy(target, &result, sizeof result);
  setDetail(status, 0);
  return kSuccess;
}

int vh_byte_to_int(const void* source, int32_t, void* target, int32_t, ConversionStatus*) {
  const int32_t result = static_cast<int8_t>(*static_cast<const unsigned char*>(source));
  std::memcpy(target, &result, sizeof result);
  return kSuccess;
}

int vh_int_to_byte(const void* source, int32_t, void* target, int32_t, ConversionStatus* status) {
  int32_t value;
  // The low byte is stored before the range check, so the target changes even on overflow: 300
  // stores 44 and returns 72.
  std::memcpy(&value, source, sizeof value);
  *static_cast<unsigned char*>(target) = static_cast<unsigned char>(value & 0xFF);
  // Adding 128 in unsigned arithmetic tests both bounds at once: -128 becomes 0 and 127 becomes
  // 255, while 128 becomes 256 and -129 wraps to a huge number, so both fail.
  if (static_cast<uint32_t>(value) + 128u < 256u) return kSuccess;
  return conversionFailed(kMsgIntegerOverflow, static_cast<const ConversionStatus*>(status));
}

int vh_byte_to_type(ConversionRoutine intToTarget, const void* source, int32_t sourceLength,
                    void* target, int32_t targetLength, ConversionStatus* status) {
  int32_t value = 0;
  // The code is not checked because this step returns 42 for every byte.
  vh_byte_to_int(source, sourceLength, &value, sizeof value, status);
  // The inner record takes over the caller's raise setting, or the current record's when there is
  // no status, so the supplied converter raises under the same rule as a direct conversion.
  ConversionStatus inner{status != nullptr ? static_cast<ConversionStatus*>(status)->raise
                                           : vh_conversion_raises(nullptr),
                         0, -1};
  const int code = intToTarget(&value, sizeof value, target, targetLength, &inner);
  setDetail(status, inner.position);
  return code;
}

int vh_type_to_byte(ConversionRoutine sourceToInt, const void* source, int32_t sourceLength,
                    void* target, int32_t targetLength, ConversionStatus* status) {
  int32_t value = 0;
  ConversionStatus inner{status != nullptr ? static_cast<ConversionStatus*>(status)->raise
                                           : vh_conversion_raises(nullptr),
                         0, -1};
  const int code = sourceToInt(source, sourceLength, &value, sizeof value, &inner);
  setDetail(status, inner.position);
  // If the first step fails, the target byte stays unwritten, since value may not hold a usable
  // number.
  if (code != kSuccess) return code;
  const int narrowed = vh_int_to_byte(&value, sizeof value, target, targetLength, status);
  // The detail handed back is the first step's, also when the narrowing fails with 72.
  setDetail(status, detailOf(&inner));
  return narrowed;
}

int vh_conversion_raises(const ConversionStatus* status) {
  if (status != nullptr) return status->raise;
  // Without a status the answer depends on the calling thread's state, so the same conversion may
  // raise in one record and only return its code in another.
  const RecordInstance* record = recordinstance_get_current();
  return record != nullptr ? record->raiseConversionErrors : 0;
}

int vh_same_type_and_length(const TypeAndLength* a, const TypeAndLength* b) {
  return a->type == b->type && a->length == b->length ? 1 : 0;
}

int vh_compare_translated(const unsigned char* first, const unsigned char* second,
                          int32_t firstLength, int32_t secondLength,
                          const unsigned char* table) {
  // Only the shared length is compared by weight. With a table giving a and A equal weights, "ab"
  // against "ABC" ties on two bytes and returns -1 because 2 is less than 3.
  const int32_t common = firstLength < secondLength ? firstLength : secondLength;
  for (int32_t i = 0; i < common; ++i) {
    const unsigned char a = table[first[i]];
    const unsigned char b = table[second[i]];
    if (a != b) return a < b ? -1 : 1;
  }
  if (firstLength == secondLength) return 0;
  return firstLength < secondLength ? -1 : 1;
}

void vh_map_code_points(uint32_t plane, int32_t count, const uint32_t* source, uint32_t* target,
                        uint32_t substitution) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t code = source[i];
    // The test uses the full code, before the upper bits are cut off. For plane 1, 0x1F600 becomes
    // 0xF600; for plane 0 the same code becomes the substitution code.
    if (code == substitution || (code >> 16) != plane) {
      target[i] = substitution;
    } else {
      target[i] = code & 0xFFFFu;
    }
  }
}

bool vh_device_entry_matches(int64_t deviceNumber, int64_t entryDeviceNumber,
                             const void* fileRecord, const void* entryFileRecord) {
  if (deviceNumber != entryDeviceNumber) return false;
  // File records are compared by address, so two records with equal contents still count as
  // different.
  return vh_get_ignore_contention() == 0 || fileRecord == entryFileRecord;
}

int vh_try_sortwork_operation(SortworkOperation operation, void* sortworkFile, void* request) {
  ErrorFrame frame{};
  int result = kSuccess;
  // The recovery step runs only when the handler chose to jump; otherwise result keeps its initial
  // 42.
  vherrframe_guard(
      frame, sortworkFrameHandler, nullptr, [&] { operation(sortworkFile, request); },
      [&] {
        // The stop request is reported through the return code instead, so its message must not
        // stay pending for later handlers to find.
        vhmsg_discard_pending();
        result = kMsgIoNotSuccessful;
      });
  return result;
}

void vh_set_compare_scratch(void* buffer) {
  KeyCompareContext* context = vhctx()->keyCompareContext;
  // Only the pointer is stored, so the block must stay allocated for as long as comparisons may
  // use it.
  if (context != nullptr) context->scratchBuffer = buffer;
}
