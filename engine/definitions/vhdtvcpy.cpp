// Per-worker copies of a date/time value formatter.
#include "engine/definitions/vhdtvcpy.h"

#include <cstring>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "engine/conversions/vhdtvfmt.h"

// Gives out and takes back flat copies of a formatter. Only the record itself is duplicated, so
// whatever it points to must outlive each copy, and a copy must go back to the allocator it came
// from.
DateValueFormatter* vh_clone_date_value_formatter(const DateValueFormatter* formatter,
                                                  DefaultGarbageCollectedMemoryAllocator* allocator) {
  auto* copy = static_cast<DateValueFormatter*>(allocator->allocate(sizeof(DateValueFormatter)));
  std::memcpy(copy, formatter, sizeof(DateValueFormatter));
  return copy;
}

void vh_free_date_value_formatter(DateValueFormatter* formatter,
                                  DefaultGarbageCollectedMemoryAllocator* allocator) {
  // The release call takes the address of a pointer, here a local one; the caller's own pointer is
  // not cleared.
  void* block = formatter;
  allocator->release(&block);
}
