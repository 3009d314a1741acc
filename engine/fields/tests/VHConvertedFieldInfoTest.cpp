// Keys of converted fields: equal descriptions find the value record stored for them, a
// description that differs in any word does not, and the map keeps its own copies of the keys.
#include "engine/fields/VHConvertedFieldInfo.h"

#include <gtest/gtest.h>

#include <memory>

namespace TALVANE_UNITY_ID {

// A key of another transformation kind, which never equals a conversion's.
class OtherTransformation : public VHInternalFieldTransformationInfo {
 public:
  VHInternalFieldTransformationInfo* clone() const override { return new OtherTransformation(); }
  bool isEqual(const VHInternalFieldTransformationInfo& other) const override {
    return dynamic_cast<const OtherTransformation*>(&other) != nullptr;
  }
  const EngineValueRecord* getValueRecord() const override { return nullptr; }
};

// Value records are only compared by address here.
EngineValueRecord* record(void* place) { return reinterpret_cast<EngineValueRecord*>(place); }

TEST(ConvertedFieldInfo, EqualDescriptionsShareTheirValueRecord) {
  alignas(8) unsigned char source[8] = {};
  uint64_t description[kConversionDescriptionWords] = {
      reinterpret_cast<uintptr_t>(source), 0, 9, 0, 0, 4, 2, 0, 0, 0, 0, 0};
  VHConvertedFieldInfo key(description);
  EXPECT_EQ(key.getValueRecord(), record(source));
  std::unique_ptr<VHInternalFieldTransformationInfo> copy(key.clone());
  EXPECT_TRUE(key.isEqual(*copy));
  EXPECT_FALSE(key.isEqual(OtherTransformation()));
  EXPECT_FALSE(OtherTransformation().isEqual(key));

  VHTransformedFieldMap map;
  alignas(8) unsigned char converted[8] = {};
  EXPECT_EQ(vhconvertedfieldinfo_lookup(&map, description), nullptr);
  vhconvertedfieldinfo_insert(&map, description, record(converted));
  description[11] = 1;  // the map kept its own key: the caller's words may change
  EXPECT_EQ(vhconvertedfieldinfo_lookup(&map, description), nullptr);
  description[11] = 0;
  EXPECT_EQ(vhconvertedfieldinfo_lookup(&map, description), record(converted));
  // The same description again keeps both entries; the first stored is the one found.
  alignas(8) unsigned char again[8] = {};
  vhconvertedfieldinfo_insert(&map, description, record(again));
  EXPECT_EQ(vhconvertedfieldinfo_lookup(&map, description), record(converted));
}

}  // namespace TALVANE_UNITY_ID
