// Keys of transformed fields. A field converted for a value (a data-type conversion laid over a
// source value) is made once and shared by every use that converts the same source the same way;
// the key of one transformation is a VHInternalFieldTransformationInfo, and the key of a
// conversion is a VHConvertedFieldInfo holding the conversion's description. The
// transformed-field map finds the value record made for a key.
#pragma once

#include <array>
#include <cstdint>

#include "engine/fields/VHInternalFieldTransformationInfo.h"
#include "engine/fields/VHTransformedFieldMap.h"

// The words of a conversion description: the source value record first, then the source and
// target data types, formats, lengths and options.
constexpr int kConversionDescriptionWords = 12;

// The key of a conversion: its twelve description words.
class VHConvertedFieldInfo : public VHInternalFieldTransformationInfo {
 public:
  explicit VHConvertedFieldInfo(const uint64_t* description);
  VHInternalFieldTransformationInfo* clone() const override { return new VHConvertedFieldInfo(*this); }
  // True for another VHConvertedFieldInfo whose description words are all equal.
  bool isEqual(const VHInternalFieldTransformationInfo& other) const override;
  const EngineValueRecord* getValueRecord() const override;

 private:
  std::array<uint64_t, kConversionDescriptionWords> words_;
};

// The value record of the conversion with this description, or null when none is stored.
EngineValueRecord* vhconvertedfieldinfo_lookup(const VHTransformedFieldMap* map,
                                               const uint64_t* description);
// Stores the value record made for the conversion with this description.
void vhconvertedfieldinfo_insert(VHTransformedFieldMap* map, const uint64_t* description,
                                 EngineValueRecord* valueRecord);
