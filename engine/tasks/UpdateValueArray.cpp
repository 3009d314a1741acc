// The summary values handed to an updatable field set; see UpdateValueArray.h.
#include "engine/tasks/UpdateValueArray.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/execution/RunContext.h"

// Makes arrays of summary values, new or cloned, and registers each with the run's object
// collector before the caller gets it. A count of 0 still allocates one value-initialised entry,
// while the stored count stays 0.
UpdateValueArray::UpdateValueArray(uint32_t count)
    : entries_(new UpdateValueEntry[count > 0 ? count : 1]()), count_(count) {}

UpdateValueArray::~UpdateValueArray() { delete[] entries_; }

namespace {

UpdateValueArray* registered(UpdateValueArray* array) {
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) {
    // Nothing else holds the array yet, so it is freed before the error is reported.
    delete array;
    reportInternalError(__FILE__, __LINE__);
  }
  collector->add(array);
  return array;
}

}  // namespace

UpdateValueArray* updatevaluearray_new(uint32_t count) {
  return registered(new UpdateValueArray(count));
}

UpdateValueArray* updatevaluearray_clone(const UpdateValueArray* array) {
  auto* copy = new UpdateValueArray(array->count());
  // Entries are copied by assignment up to the count, so cloning an empty array copies none; the
  // copy is registered only once filled.
  for (uint32_t i = 0; i < array->count(); ++i) (*copy)[i] = (*array)[i];
  return registered(copy);
}
