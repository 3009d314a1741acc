// Byte images of task constants; see vhctvini.h.
#include "engine/definitions/vhctvini.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/sort/vhvalset.h"

namespace {


void* copyOf(const void* bytes, int64_t length) {
  void* copy = vhgtmef(length > 0 ? length : 1);
  if (length > 0) std::memcpy(copy, bytes, static_cast<size_t>(length));
  return copy;
}

}  // namespace

void vhctvini(const ConditionOperand* constant, void** outBytes, int32_t* outLength,
              int32_t* outType, int32_t* outBitFlag) {
  *outBitFlag = 0;
  switch (constant->constantKind) {
    case 1: {  // text, repeated
      const auto* text = reinterpret_cast<const char*>(constant->valueWords[0]);
      const auto length = static_cast<int64_t>(constant->valueWords[1]);
      const int64_t count = constant->repeatCount > 1 ? constant->repeatCount : 1;
      auto* image = static_cast<char*>(vhgtmef(length * count > 0 ? length * count : 1));
      for (int64_t i = 0; i < count && length > 0; ++i) std::memcpy(image + i * length, text, length);
      *outBytes = image;
      *outLength = static_cast<int32_t>(length * count);
      *outType = 0;
      return;
    }
    case 3: {  // 4-byte integer
      const auto value = static_cast<int32_t>(static_cast<int64_t>(constant->valueWords[0]));
      *outBytes = copyOf(&value, 4);
      *outLength = 4;
      *outType = 8;
      return;
    }
    case 5: {  // number text: a plain decimal text is its own edited numeric
      const auto length = static_cast<int64_t>(constant->valueWords[0]);
      const auto* text = reinterpret_cast<const char*>(constant->valueWords[1]);
      if (std::memchr(text, 'E', length) != nullptr || std::memchr(text, 'e', length) != nullptr) {
        vh_raise_not_built();
      }
      *outBytes = copyOf(text, length);
      *outLength = static_cast<int32_t>(length);
      *outType = 16;
      return;
    }
    case 6: {  // binary value of an engine type
      *outType = static_cast<int32_t>(constant->valueWords[0]);
      *outLength = static_cast<int32_t>(constant->valueWords[1]);
      *outBytes = copyOf(reinterpret_cast<const void*>(constant->valueWords[2]), *outLength);
      return;
    }
    case 7: {  // today's date: eight zero bytes
      *outBytes = vhgtmef(8);
      std::memset(*outBytes, 0, 8);
      *outLength = 8;
      *outType = 9;
      return;
    }
    case 2: case 4:  // bit strings and large integers need conversions not built yet
      vh_raise_not_built();
    default:
      vhinterr("VHCTVINI", 1);
  }
}

FieldProcessingInfo* vh_make_constant_value(const ConditionOperand* constant) {
  void* bytes = nullptr;
  int32_t length = 0;
  int32_t type = 0;
  int32_t bitFlag = 0;
  vhctvini(constant, &bytes, &length, &type, &bitFlag);
  ProcessingDescriptor* value = vh_new_value_descriptor(bytes, bitFlag, length);
  value->dataType = type;
  return vh_new_field_processing_info(static_cast<uint32_t>(type), static_cast<uint32_t>(length),
                                      0, 0, nullptr, value, nullptr, nullptr, nullptr, nullptr);
}
