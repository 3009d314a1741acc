// Keys of transformed fields; see VHConvertedFieldInfo.h.
#include "engine/fields/VHConvertedFieldInfo.h"

#include <cstddef>

#include "common/Generic/Utilities/InternalError.h"

// Turns a conversion's description words into a key and stores or finds value records under it.
// Both free functions build a temporary key from the caller's words and pass it on to the map,
// which keeps a clone of its own when storing.
VHConvertedFieldInfo::VHConvertedFieldInfo(const uint64_t* description) : words_{} {
  if (description == nullptr) reportInternalError(__FILE__, __LINE__);
  for (int i = 0; i < kConversionDescriptionWords; ++i) words_[static_cast<size_t>(i)] = description[i];
}

// A key of another subclass fails the cast and compares unequal. One differing word, such as a
// length, is enough to make a separate key.
bool VHConvertedFieldInfo::isEqual(const VHInternalFieldTransformationInfo& other) const {
  const auto* converted = dynamic_cast<const VHConvertedFieldInfo*>(&other);
  return converted != nullptr && converted->words_ == words_;
}

// Word 0 holds the source record's address as an integer. Equal keys therefore share it, which the
// map's lookup by source relies on.
const EngineValueRecord* VHConvertedFieldInfo::getValueRecord() const {
  return reinterpret_cast<const EngineValueRecord*>(static_cast<uintptr_t>(words_[0]));
}

EngineValueRecord* vhconvertedfieldinfo_lookup(const VHTransformedFieldMap* map,
                                               const uint64_t* description) {
  if (map == nullptr) reportInternalError(__FILE__, __LINE__);
  return vhtransformedfieldmap_find(map, VHConvertedFieldInfo(description));
}

void vhconvertedfieldinfo_insert(VHTransformedFieldMap* map, const uint64_t* description,
                                 EngineValueRecord* valueRecord) {
  if (map == nullptr) reportInternalError(__FILE__, __LINE__);
  vhtransformedfieldmap_add(map, VHConvertedFieldInfo(description), valueRecord);
}
