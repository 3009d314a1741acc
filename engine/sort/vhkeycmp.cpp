// Record comparison by keys, the per-key numeric-text option and the per-record-set comparison
// contexts. The part rules themselves are inline in vhkeycmp.h so that the sort kernels and the
// merge loops order records exactly as vh_compare_records_by_keys does.
#include "engine/sort/vhkeycmp.h"

#include <cstdint>
#include <mutex>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/UnicodeComparator.h"
#include "common/Generic/Utilities/UnicodeComparisonContext.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/vhkeyrtn.h"
#include "talvane/vhutil.h"

namespace {

// Both routines must be recognised, because vhsetOneEnKeyOptInfo may switch a part from one to the
// other, and the part needs its numeric-text work area in either state.
bool isNumericTextRoutine(KeyCompareRoutine routine) {
  return routine == &vh_compare_numeric_text_a || routine == &vh_compare_numeric_text_b;
}

// The code base's Unicode compare functions: each reads its comparator through the parameter
// slot, so every record set needs its own comparison context there.
bool isUnicodeRoutine(KeyCompareRoutine routine) {
  // The casts only give the addresses a common type for the identity test below; nothing is called
  // through them here.
  const KeyCompareRoutine unicode[] = {
      reinterpret_cast<KeyCompareRoutine>(&unicode_compare_utf8),
      reinterpret_cast<KeyCompareRoutine>(&unicode_compare_utf16),
      reinterpret_cast<KeyCompareRoutine>(&unicode_compare_utf16_swapped),
      reinterpret_cast<KeyCompareRoutine>(&unicode_compare_utf32),
      reinterpret_cast<KeyCompareRoutine>(&unicode_compare_utf32_swapped),
      reinterpret_cast<KeyCompareRoutine>(&unicode_compare_utf32le),
  };
  for (KeyCompareRoutine r : unicode)
    if (routine == r) return true;
  return false;
}

// Calls a part's routine and stops the run with message 70 on an answer other than -1, 0, 1.
int callRoutine(const KeyPart* part, const unsigned char* value1, const unsigned char* value2,
                int32_t length1, int32_t length2) {
  if (part->routine == nullptr) reportInternalError(__FILE__, __LINE__);
  // The lengths are passed as addresses of this call's own copies, while the slot is the address
  // of the part's own parameter field. That is why the const part is cast: the routine works on
  // the slot itself, not on a copy of it.
  int code = part->routine(value1, value2, &length1, &length2, const_cast<void**>(&part->parameter));
  if (code < -1 || code > 1) {
    vhperr_raise(kMsgUserCompareInvalid, 1024, 1, kInsertInteger, &code, 4);
  }
  return code;
}

}  // namespace

int vh_compare_key_part_slow(const unsigned char* record1, const unsigned char* record2,
                             const KeyPart* part, const KeyCompareContext* context) {
  // Results here are ascending. The caller, vh_compare_key_parts, has already dealt with null
  // indicators and reverses the sign for descending parts, so no case may do either again.
  switch (part->kind) {
    case kKeyPacked:
      return vhcmppdd(record1 + part->offset, part->length, record2 + part->offset, part->length);
    case kKeyBits:
      // For bit strings the parameter slot holds a number stored in the pointer itself, not an
      // address to follow.
      return vh_compare_bits(record1 + part->offset, part->length, record2 + part->offset,
                             part->length,
                             static_cast<int32_t>(reinterpret_cast<intptr_t>(part->parameter)));
    case kKeyRoutineToEnd:
    case kKeyRoutineFixed: {
      int32_t length1 = part->length;
      int32_t length2 = part->length;
      // With one length for every record the part's full length applies and no length prefix is
      // read. Otherwise a short record yields fewer bytes: record length 20, adjustment 0, prefix
      // distance 4 and offset 10 leave 6 bytes of a part of length 8.
      if (context->fixedLength == 0) {
        length1 = vh_key_bytes_to_end(record1, part, context);
        length2 = vh_key_bytes_to_end(record2, part, context);
      }
      return callRoutine(part, record1 + part->offset, record2 + part->offset, length1, length2);
    }
    case kKeyRoutine32:
    case kKeyRoutine16: {
      // The part's kind tells vh_key_located_value whether to read a 16-bit or a 32-bit pair, so
      // changing a kind must keep its locator width.
      KeyLocatedValue x = vh_key_located_value(record1, part, context);
      KeyLocatedValue y = vh_key_located_value(record2, part, context);
      return callRoutine(part, x.data, y.data, x.length, y.length);
    }
    default:
      return 0;  // kinds without a comparison of their own compare equal
  }
}

int32_t vh_compare_records_by_keys(const unsigned char* record1, const unsigned char* record2,
                                   const KeyCompareContext* context) {
  const KeyDescList* keys = context->keys;
  // Leaving out the trailing hidden parts means 0 can be returned for records that those parts
  // would still order: with 3 parts and 1 hidden, only the first two are compared.
  return vh_compare_key_parts(record1, record2, context, keys->partCount - keys->hiddenPartCount);
}

void vhsetOneEnKeyOptInfo(const NumericTextKey* key, KeyPart* part) {
  NumericTextWorkArea* area = static_cast<NumericTextWorkArea*>(part->workArea);
  if (area == nullptr) reportInternalError(__FILE__, __LINE__);
  if (key->level < 0 || key->level > 3) vhinterr("vhsetOneEnKeyOptInfo", 1);
  if (area->groupingStyle < key->level) return;  // the lowest level of the sharing keys stays
  area->groupingStyle = key->level;
  // This has to be read before the kind is overwritten. Kind 24 counts too because an earlier key
  // may have turned 22 into 24: level 3 followed by level 1 takes a part from 22 to 24 and back to
  // 22, with its length going to 0 and then to -1.
  bool located16 = part->kind == kKeyRoutine16 || part->kind == kKeyLengthFirst16;
  // Level 3 also stores a numeric-text routine, although the length-first kinds don't call it;
  // vh_new_key_work_context identifies parts that need a work area by this field.
  part->routine = key->level == 2 ? &vh_compare_numeric_text_b : &vh_compare_numeric_text_a;
  if (key->level == 3) {
    part->kind = located16 ? kKeyLengthFirst16 : kKeyLengthFirst32;
  } else {
    part->kind = located16 ? kKeyRoutine16 : kKeyRoutine32;
  }
  // The 16-bit located kinds keep the length mask the specialised paths read: -1 for 22, 0 for 24.
  if (located16) part->length = part->kind == kKeyRoutine16 ? -1 : 0;
}

void vhseteno(const NumericTextKeyList* first, const NumericTextKeyList* second,
              KeyCompareContext* context) {
  std::mutex* mutex = static_cast<std::mutex*>(context->keyTableMutex);
  // Declared outside the condition so that the lock, once taken, lasts until both lists are
  // applied. A context with no mutex is updated without locking.
  std::unique_lock<std::mutex> lock;
  if (mutex != nullptr) lock = std::unique_lock<std::mutex>(*mutex);
  KeyDescList* keys = context->keys;
  for (const NumericTextKeyList* list : {first, second}) {
    if (list == nullptr) continue;
    for (int32_t k = 0; k < list->count; ++k) {
      const NumericTextKey* key = &list->keys[k];
      // This test must precede the range check, which would report -1 as an internal error.
      if (key->partIndex == -1) continue;
      if (key->partIndex < 0 || key->partIndex >= keys->partCount) vhinterr("VHSETENO", 1);
      vhsetOneEnKeyOptInfo(key, &keys->parts[key->partIndex]);
    }
  }
}

bool vh_key_routine_needs_work_area(KeyCompareRoutine routine) {
  return isNumericTextRoutine(routine) || isUnicodeRoutine(routine);
}

// Runs as a part routine inside vh_compare_records_by_keys and calls that function again with the
// group's own context, so one comparison nests another.
int vh_compare_key_groups(const unsigned char* value1, const unsigned char* value2,
                          const int32_t*, const int32_t*, void** parameterSlot) {
  const auto* sets = static_cast<const KeyGroupCompare*>(*parameterSlot);
  int32_t group1;
  int32_t group2;
  std::memcpy(&group1, value1, sizeof group1);
  std::memcpy(&group2, value2, sizeof group2);
  if (group1 != group2) return group1 < group2 ? -1 : 1;
  // Only equal numbers need a key set, so a number out of range or a group without keys is
  // detected here and not when the groups differ.
  if (group1 < 0 || group1 >= sets->groupCount || sets->groups[group1].keys == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  // Stepping back by the number's offset recovers the data addresses, from which the group's parts
  // count their own offsets. This requires the group-number part to lie at exactly numberOffset.
  const int32_t r = vh_compare_records_by_keys(value1 - sets->numberOffset,
                                               value2 - sets->numberOffset, &sets->groups[group1]);
  // Byte comparisons can return any difference, such as -37, which callRoutine would reject with
  // message 70; only the sign is passed on.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

KeyCompareContext* vh_new_key_work_context() {
  // The invocation's key list must already be set up, as its part count and routines determine
  // what is allocated.
  const KeyCompareContext* source = vhinvocation_context()->keyCompareContext;
  if (source == nullptr || source->keys == nullptr) reportInternalError(__FILE__, __LINE__);
  const int32_t partCount = source->keys->partCount > 0 ? source->keys->partCount : 0;
  auto* shell = static_cast<KeyCompareContext*>(vh_alloc_maybe_shared(sizeof(KeyCompareContext)));
  *shell = KeyCompareContext{};
  auto* keys = static_cast<KeyDescList*>(vh_alloc_maybe_shared(sizeof(KeyDescList)));
  *keys = KeyDescList{};
  // The new list's partCount is still 0 here, so a comparison through the unfilled shell sees no
  // parts and returns 0.
  shell->keys = keys;
  if (partCount > 0) {
    keys->parts = static_cast<KeyPart*>(vh_alloc_maybe_shared(sizeof(KeyPart) * partCount));
    for (int32_t i = 0; i < partCount; ++i) {
      KeyPart* part = &keys->parts[i];
      *part = KeyPart{};
      KeyCompareRoutine routine = source->keys->parts[i].routine;
      if (isNumericTextRoutine(routine)) {
        auto* area =
            static_cast<NumericTextWorkArea*>(vh_alloc_maybe_shared(sizeof(NumericTextWorkArea)));
        *area = NumericTextWorkArea{};
        // Both fields refer to the same block: vhsetOneEnKeyOptInfo finds it through workArea, the
        // compare routine through the parameter slot.
        part->workArea = area;
        part->parameter = area;
      } else if (isUnicodeRoutine(routine)) {
        // The refresh puts a clone of the invocation's comparator here.
        auto* area = static_cast<UnicodeComparisonContext*>(
            vh_alloc_maybe_shared(sizeof(UnicodeComparisonContext)));
        *area = UnicodeComparisonContext{};
        part->workArea = area;
        part->parameter = area;
      }
    }
  }
  return shell;
}

int vh_key_list_leads_with_string(const KeyDescList* keys) {
  if (keys == nullptr || keys->partCount < 1) return 0;
  const KeyPart& first = keys->parts[0];
  switch (first.kind) {
    case kKeyBytes:
    case kKeyBytesToEnd:
      return first.length > 1 ? 1 : 0;
    case kKeyRoutineToEnd:
      return first.routine == &vh_compare_collated && first.length > 1 ? 1 : 0;
    case kKeyRoutine16:
      // No length test here, since for this kind the length field is a mask (-1) and not a byte
      // count.
      return first.routine == &vh_compare_collated ? 1 : 0;
    case kKeyLocated32:
    case kKeyLocated16:
    case kKeyLengthFirst32:
    case kKeyLengthFirst16:
      return 1;
    default:
      return 0;
  }
}
