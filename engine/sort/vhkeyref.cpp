// Refreshing a load's key comparison context; see vhkeyref.h.
#include "engine/sort/vhkeyref.h"

#include <mutex>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/UnicodeComparator.h"
#include "common/Generic/Utilities/UnicodeComparisonContext.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/execution/RunContext.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/sort/vhkeycmp.h"

namespace {

// The area a part of the run's list compares through: its work area, or its parameter's.
const void* areaOf(const KeyPart& part) {
  return part.workArea != nullptr ? part.workArea : part.parameter;
}

// A work area of the part's kind with the contents of the run's, or none for other parts.
void* ownArea(const KeyPart& part) {
  const void* area = areaOf(part);
  // The routine is tested as well as the pointer because a part's parameter need not be a work
  // area: a part comparing through vh_compare_key_groups keeps its group compare there.
  if (area == nullptr || !vh_key_routine_needs_work_area(part.routine)) return nullptr;
  if (part.routine == &vh_compare_numeric_text_a || part.routine == &vh_compare_numeric_text_b) {
    auto* mine = static_cast<NumericTextWorkArea*>(vhgtmef(sizeof(NumericTextWorkArea)));
    *mine = *static_cast<const NumericTextWorkArea*>(area);
    return mine;
  }
  const auto* theirs = static_cast<const UnicodeComparisonContext*>(area);
  // Starting from a default context means that only the comparator and the ok word are set for
  // this copy; nothing else of the run's area is taken over, unlike the numeric-text area, which
  // is copied whole.
  auto* mine = static_cast<UnicodeComparisonContext*>(vhgtmef(sizeof(UnicodeComparisonContext)));
  *mine = UnicodeComparisonContext{};
  mine->comparator = theirs->comparator != nullptr
                         ? static_cast<UnicodeComparator*>(theirs->comparator->clone())
                         : nullptr;
  // The invocation's collector deletes the clone with the invocation's other objects.
  if (mine->comparator != nullptr) runcontext_get_object_collector()->add(mine->comparator);
  mine->ok = 1;
  return mine;
}

// Decides whether a private copy of the groups is worth making. Hidden parts are scanned too,
// since partCount includes them; a missing group array or key list counts as having no such part.
bool keepsWorkAreas(const KeyGroupCompare* groups) {
  for (int32_t g = 0; groups->groups != nullptr && g < groups->groupCount; ++g) {
    const KeyDescList* keys = groups->groups[g].keys;
    for (int32_t i = 0; keys != nullptr && i < keys->partCount; ++i) {
      if (vh_key_routine_needs_work_area(keys->parts[i].routine)) return true;
    }
  }
  return false;
}

// A copy of the groups' compare whose parts that keep work areas have their own.
KeyGroupCompare* ownGroupCopy(const KeyGroupCompare* from) {
  // The copy goes down through the group compare, its contexts, their key lists and the parts. Any
  // other pointer in these structures is copied as it stands and so still refers to the run's
  // object.
  auto* groups = static_cast<KeyGroupCompare*>(vhgtmef(sizeof(KeyGroupCompare)));
  *groups = *from;
  groups->groups = static_cast<KeyCompareContext*>(
      vhgtmef(static_cast<int64_t>(sizeof(KeyCompareContext)) * from->groupCount));
  for (int32_t g = 0; g < from->groupCount; ++g) {
    groups->groups[g] = from->groups[g];
    const KeyDescList* shared = from->groups[g].keys;
    if (shared == nullptr) continue;
    auto* keys = static_cast<KeyDescList*>(vhgtmef(sizeof(KeyDescList)));
    *keys = *shared;
    // An empty key list still gets room for one part, so the request is not for zero bytes.
    const int32_t parts = shared->partCount > 0 ? shared->partCount : 1;
    keys->parts = static_cast<KeyPart*>(vhgtmef(static_cast<int64_t>(sizeof(KeyPart)) * parts));
    for (int32_t i = 0; i < shared->partCount; ++i) {
      keys->parts[i] = shared->parts[i];
      // Both slots are set, so that neither still leads to the run's area. Parts that need no work
      // area keep the run's parameter.
      if (void* area = ownArea(shared->parts[i])) {
        keys->parts[i].workArea = area;
        keys->parts[i].parameter = area;
      }
    }
    groups->groups[g].keys = keys;
  }
  return groups;
}

}  // namespace

void vh_key_context_own_groups(KeyCompareContext* copy, const KeyCompareContext* from) {
  const KeyGroupCompare* shared = from->keys != nullptr ? from->keys->groups : nullptr;
  if (shared == nullptr || shared->groups == nullptr || !keepsWorkAreas(shared)) return;
  // An ownGroups equal to the run's counts as none, because a context copied whole carries that
  // pointer along. A copy made by an earlier call is kept, so repeated calls do not allocate
  // again.
  if (copy->ownGroups == nullptr || copy->ownGroups == from->ownGroups) {
    copy->ownGroups = ownGroupCopy(shared);
  }
  // This runs on later calls as well: the parts have just been copied from the run's, so their
  // parameter points at the shared compare again.
  for (int32_t i = 0; i < copy->keys->partCount; ++i) {
    KeyPart& part = copy->keys->parts[i];
    if (part.routine == &vh_compare_key_groups) part.parameter = copy->ownGroups;
  }
}

void vh_key_part_own_area(KeyPart* part) {
  if (void* area = ownArea(*part)) {
    part->workArea = area;
    part->parameter = area;
  }
}

void vh_refresh_key_context(KeyCompareContext* load) {
  const KeyCompareContext* source = vhinvocation_context()->keyCompareContext;
  if (source == nullptr || source->keys == nullptr || load == nullptr || load->keys == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  auto* mutex = static_cast<std::mutex*>(source->keyTableMutex);
  std::unique_lock<std::mutex> lock;
  // The lock object is declared outside this condition so that the mutex stays held until the
  // function returns, covering the part copies, the comparator clones and the group copy at the
  // end.
  if (mutex != nullptr) lock = std::unique_lock<std::mutex>(*mutex);
  load->lengthPrefixDistance = source->lengthPrefixDistance;
  load->lengthAdjustment = source->lengthAdjustment;
  load->fixedLength = source->fixedLength;
  KeyDescList* keys = load->keys;
  KeyPart* parts = keys->parts;
  const int16_t had = keys->partCount;
  keys->padByte = source->keys->padByte;
  keys->partCount = source->keys->partCount;
  keys->hiddenPartCount = source->keys->hiddenPartCount;
  keys->nullablePartCount = source->keys->nullablePartCount;
  keys->parts = parts;
  // The part array is reused and not enlarged here, so a list that grew from a nonzero count would
  // be written past the room made for it.
  if (keys->partCount > had && had != 0) reportInternalError(__FILE__, __LINE__);
  for (int16_t i = 0; i < keys->partCount; ++i) {
    const KeyPart& from = source->keys->parts[i];
    KeyPart& to = parts[i];
    // The work area pointer is saved because the assignment of the whole part replaces it with the
    // run's, which would leave two threads comparing through one area.
    void* own = to.workArea;
    to = from;
    to.workArea = own;
    // The invocation's own area is its work area, or what its parameter slot points at.
    const void* area = from.workArea != nullptr ? from.workArea : from.parameter;
    if (own == nullptr || area == nullptr) continue;
    to.parameter = own;
    if (from.routine == &vh_compare_numeric_text_a || from.routine == &vh_compare_numeric_text_b) {
      *static_cast<NumericTextWorkArea*>(own) = *static_cast<const NumericTextWorkArea*>(area);
    } else {
      auto* mine = static_cast<UnicodeComparisonContext*>(own);
      const auto* theirs = static_cast<const UnicodeComparisonContext*>(area);
      // The area owns its comparator, so the previous clone is deleted before its pointer is
      // replaced. The area must not be the run's own, or this would destroy the comparator about
      // to be cloned.
      delete mine->comparator;
      mine->comparator = theirs->comparator != nullptr
                             ? static_cast<UnicodeComparator*>(theirs->comparator->clone())
                             : nullptr;
      mine->ok = 1;
    }
  }
  // This has to follow the loop, which has just put the run's shared group compare back into the
  // load's group parts.
  vh_key_context_own_groups(load, source);
}
