// Small accessors of the sort core; see vhsrtacc.h.
#include "engine/sort/vhsrtacc.h"

#include "engine/conversions/vhcvstat.h"
#include "engine/fields/RecordInstance.h"

int32_t vh_status_raise_flag(const ConversionStatus* status) {
  if (status != nullptr) return status->raise;
  RecordInstance* record = nullptr;
  ValueEvaluationState* state = nullptr;
  recordinstance_get_current(&record, &state);
  // The state stays null unless the call above fills it in, which gives the default of 1.
  return state != nullptr ? state->conversionFlag : 1;
}

int vh_same_device(dev_t a, dev_t b) { return a == b ? 1 : 0; }

// As the largest 64-bit value, it compares at or above every measured capacity.
uint64_t vh_unmeasured_capacity() { return ~uint64_t{0}; }

int vh_optional_path_switch() { return 0; }

#include "engine/sort/vhswdir.h"

// Places are matched by address, not by content, so a copy of a listed place finds no device. Null
// arguments answer null too.
SortworkDevice* vh_place_device(const SortworkDeviceLists* devices, const SortworkPlace* place) {
  if (devices == nullptr || place == nullptr) return nullptr;
  for (SortworkDevice* list : devices->lists) {
    for (SortworkDevice* device = list; device != nullptr; device = device->next) {
      for (const SortworkPlace* p = device->places; p != nullptr; p = p->next) {
        if (p == place) return device;
      }
    }
  }
  return nullptr;
}
