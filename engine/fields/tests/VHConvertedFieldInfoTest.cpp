// Keys of converted fields: equal descriptions find the value record stored for them, a
// description that differs in any word does not, and the map keeps its own copies of the keys.
#include "engine/fields/VHConvertedFieldInfo.h"

#include <gtest/gtest.h>

#include <memory>

namespace TALVANE_UNITY_ID {

// A key of another transformation kind, which never equals a conversion's.
class OtherTransformation : public VHInternalFieldTransformationInfo {
 public:
  Cloneable* clone() const override { return new OtherTransformation(); }
  bool isEqual(const VHInternalFieldTransformationInfo& other) const override {
    return dynamic_cast<const OtherTransformation*>(&other) != nullptr;
  }
  void* getValueRecord() const override { return nullptr; }
};

TEST(ConvertedFieldInfo, EqualDescriptionsShareTheirValueRecord) {
  int source = 0;
  uint64_t description[kConversionDescriptionWords] = {
      reinterpret_cast<uintptr_t>(&source), 0, 9, 0, 0, 4, 2, 0, 0, 0, 0, 0};
  VHConvertedFieldInfo key(description);
  EXPECT_EQ(key.getValueRecord(), &source);
  std::unique_ptr<Cloneable> copy(key.clone());
  EXPECT_TRUE(key.isEqual(*dynamic_cast<VHConvertedFieldInfo*>(copy.get())));
  EXPECT_FALSE(key.isEqual(OtherTransformation()));
  EXPECT_FALSE(OtherTransformation().isEqual(key));

  TransformedFieldMap map;
  int converted = 0;
  EXPECT_EQ(vhconvertedfieldinfo_lookup(&map, description), nullptr);
  vhconvertedfieldinfo_insert(&map, description, &converted);
  description[11] = 1;  // the map kept its own key: the caller's words may change
  EXPECT_EQ(vhconvertedfieldinfo_lookup(&map, description), nullptr);
  description[11] = 0;
  EXPECT_EQ(vhconvertedfieldinfo_lookup(&map, description), &converted);
  // The same description again replaces the record instead of adding a second key.
  int again = 0;
  vhconvertedfieldinfo_insert(&map, description, &again);
  EXPECT_EQ(map.count(), 1);
  EXPECT_EQ(vhconvertedfieldinfo_lookup(&map, description), &again);
}

}  // namespace TALVANE_UNITY_ID
