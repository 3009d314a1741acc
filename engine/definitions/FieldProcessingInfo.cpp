// The allocator of field processing information.
#include "engine/definitions/FieldProcessingInfo.h"

#include <cstring>

#include "engine/api/vhmem.h"

// Clears a fresh record and then stores the arguments in it unchecked. The pointers are kept as
// given, not copied, so what they point to must stay valid as long as the record is used. Linking
// the record into a side's list is left to the caller.
FieldProcessingInfo* vh_new_field_processing_info(uint32_t dataType, uint32_t length,
                                                  int32_t varyingLength, int32_t mayBeShort,
                                                  FieldDefinition* field,
                                                  ProcessingDescriptor* valueDescriptor,
                                                  void* collation,
                                                  FieldEncodingDescriptor* encoding,
                                                  void* firstHook, void* secondHook) {
  auto* info = static_cast<FieldProcessingInfo*>(vhgtmef(sizeof(FieldProcessingInfo)));
  // The words not assigned below (collationNumber, setupWord, next, encodingIdOfSide) take their 0
  // from here.
  std::memset(info, 0, sizeof(FieldProcessingInfo));
  info->dataType = dataType;
  info->length = length;
  info->fixedLength = 1;
  info->varyingLength = varyingLength;
  info->mayBeShort = mayBeShort;
  info->fieldSpan = 1;
  info->field = field;
  info->valueDescriptor = valueDescriptor;
  info->collation = collation;
  info->encoding = encoding;
  info->hooks[0] = firstHook;
  info->hooks[1] = secondHook;
  return info;
}
