// The large-object file copier: copies a file large object into another file large object, as
// the converter of a conversion node. Not built yet: using it ends the run with message 1402.
#pragma once

#include <cstdint>

class VarnholtLobFileCopier {
 public:
  // Copies the source object (its reference text) into the target; returns 42 or a message.
  int convert(const void* source, int32_t sourceLength, void* target, int32_t targetLength);
};

// The length of a large object after conversion to the target object.
int32_t vh_lob_converted_length(const void* sourceObject, int32_t length,
                                const void* targetObject);
