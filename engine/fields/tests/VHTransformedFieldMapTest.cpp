// The transformed-field map: conversions of one source are told apart by their keys, an equal
// key made elsewhere finds the value record, and the map keeps its own copies of the keys.
#include "engine/fields/VHTransformedFieldMap.h"

#include <gtest/gtest.h>

#include "engine/api/tests/InvocationFixture.h"

namespace TALVANE_UNITY_ID {

// A conversion key: the source value record and the target data type.
class ConversionKey : public VHInternalFieldTransformationInfo {
 public:
  ConversionKey(const EngineValueRecord* source, int targetType)
      : source_(source), targetType_(targetType) {}
  VHInternalFieldTransformationInfo* clone() const override { return new ConversionKey(*this); }
  bool isEqual(const VHInternalFieldTransformationInfo& other) const override {
    const auto* key = dynamic_cast<const ConversionKey*>(&other);
    return key != nullptr && key->source_ == source_ && key->targetType_ == targetType_;
  }
  const EngineValueRecord* getValueRecord() const override { return source_; }

 private:
  const EngineValueRecord* source_;
  int targetType_;
};

class TransformedFieldMaps : public InvocationTest {};

TEST_F(TransformedFieldMaps, KeysOfOneSourceAreToldApartAndEqualKeysFindTheirRecord) {
  char records[4];
  auto* source = reinterpret_cast<EngineValueRecord*>(&records[0]);
  auto* other = reinterpret_cast<EngineValueRecord*>(&records[1]);
  auto* asNumber = reinterpret_cast<EngineValueRecord*>(&records[2]);
  auto* asText = reinterpret_cast<EngineValueRecord*>(&records[3]);
  VHTransformedFieldMap* map = vhtransformedfieldmap_new();
  {
    ConversionKey number(source, 16);
    ConversionKey text(source, 0);
    vhtransformedfieldmap_add(map, number, asNumber);
    vhtransformedfieldmap_add(map, text, asText);
    vhtransformedfieldmap_add(map, ConversionKey(source, 16), asText);  // a later equal key
  }  // the map keeps its own copies
  EXPECT_EQ(vhtransformedfieldmap_find(map, ConversionKey(source, 16)), asNumber);
  EXPECT_EQ(vhtransformedfieldmap_find(map, ConversionKey(source, 0)), asText);
  EXPECT_EQ(vhtransformedfieldmap_find(map, ConversionKey(source, 22)), nullptr);
  EXPECT_EQ(vhtransformedfieldmap_find(map, ConversionKey(other, 16)), nullptr);
  vhtransformedfieldmap_release(map);
  vhtransformedfieldmap_release(nullptr);
}

}  // namespace TALVANE_UNITY_ID
