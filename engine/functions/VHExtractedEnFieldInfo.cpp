// The key of shared edited-numeric extractions; see VHExtractedEnFieldInfo.h.
#include "engine/functions/VHExtractedEnFieldInfo.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhnewdesc.h"
#include "engine/definitions/vhvaldsc.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/VHTransformedFieldMap.h"

// Hands out one extraction record per source and length: a request first searches the map, and a
// miss builds a kind-8 record and stores it under an equal key. Keys compare the source by
// address, so two separate records with the same content do not share an extraction.
bool VHExtractedEnFieldInfo::isEqual(const VHInternalFieldTransformationInfo& other) const {
  const auto* key = dynamic_cast<const VHExtractedEnFieldInfo*>(&other);
  return key != nullptr && key->source_ == source_ && key->length_ == length_;
}

ProcessingDescriptor* vh_get_extraction_descriptor(VHTransformedFieldMap* map,
                                                   ProcessingDescriptor* source,
                                                   std::int32_t length, void* ioObject) {
  if (map == nullptr || source == nullptr) reportInternalError("VHExtractedEnFieldInfo", 1);
  const auto* key = reinterpret_cast<const EngineValueRecord*>(source);
  if (EngineValueRecord* found = vhtransformedfieldmap_find(map, VHExtractedEnFieldInfo(key, length))) {
    return reinterpret_cast<ProcessingDescriptor*>(found);
  }
  ProcessingDescriptor* made =
      vh_new_value_descriptor_kind8(source, length, vh_descriptor_default_record_error);
  // Reached only on a miss: a request answered from the map returns earlier, and its ioObject is
  // not used. The attachment comes before the record is entered in the map.
  valuerecord_attach_file_object(ioObject, made);
  vhtransformedfieldmap_add(map, VHExtractedEnFieldInfo(key, length),
                            reinterpret_cast<EngineValueRecord*>(made));
  return made;
}
