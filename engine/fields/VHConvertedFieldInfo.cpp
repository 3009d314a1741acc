// Keys of transformed fields; see VHConvertedFieldInfo.h.
#include "engine/fields/VHConvertedFieldInfo.h"

#include <cstddef>

#include "common/Generic/Utilities/InternalError.h"

VHConvertedFieldInfo::VHConvertedFieldInfo(const uint64_t* description) : words_{} {
  if (description == nullptr) reportInternalError(__FILE__, __LINE__);
  for (int i = 0; i < kConversionDescriptionWords; ++i) words_[static_cast<size_t>(i)] = description[i];
}

bool VHConvertedFieldInfo::isEqual(const VHInternalFieldTransformationInfo& other) const {
  const auto* converted = dynamic_cast<const VHConvertedFieldInfo*>(&other);
  return converted != nullptr && converted->words_ == words_;
}

void* VHConvertedFieldInfo::getValueRecord() const {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(words_[0]));
}

TransformedFieldMap::~TransformedFieldMap() {
  for (auto& entry : entries_) delete entry.first;
}

void* TransformedFieldMap::find(const VHInternalFieldTransformationInfo& key) const {
  for (const auto& entry : entries_) {
    if (key.isEqual(*entry.first)) return entry.second;
  }
  return nullptr;
}

void TransformedFieldMap::insert(const VHInternalFieldTransformationInfo& key, void* valueRecord) {
  for (auto& entry : entries_) {
    if (key.isEqual(*entry.first)) {
      entry.second = valueRecord;
      return;
    }
  }
  entries_.emplace_back(static_cast<VHInternalFieldTransformationInfo*>(key.clone()), valueRecord);
}

void* vhconvertedfieldinfo_lookup(const TransformedFieldMap* map, const uint64_t* description) {
  if (map == nullptr) reportInternalError(__FILE__, __LINE__);
  return map->find(VHConvertedFieldInfo(description));
}

void vhconvertedfieldinfo_insert(TransformedFieldMap* map, const uint64_t* description,
                                 void* valueRecord) {
  if (map == nullptr) reportInternalError(__FILE__, __LINE__);
  map->insert(VHConvertedFieldInfo(description), valueRecord);
}
