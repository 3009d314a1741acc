// A marker base kept for the compressed streams' family, and the error message they share.
#pragma once

#include <cstdint>
#include <string>

class BasicExceptionMessage;

class CompressionIOStreamHelper {
 public:
  virtual ~CompressionIOStreamHelper() = default;
};

// A compressed stream's own failure (its message number, with the codec's code and operation
// when the operation is not 0; a null own message when the stream has none) joined to the
// inner stream's message: the more severe one leads and carries the other.
BasicExceptionMessage* compressedStreamMessage(bool hasOwn, int32_t number,
                                               const std::string& name, int32_t operation,
                                               int32_t code, BasicExceptionMessage* inner);
