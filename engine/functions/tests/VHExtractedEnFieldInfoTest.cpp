// Shared edited-numeric extractions: one record per source and length, another length or source
// another record, and a key of another class never equal to an extraction's.
#include "engine/functions/VHExtractedEnFieldInfo.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/fields/VHConvertedFieldInfo.h"
#include "engine/fields/VHTransformedFieldMap.h"

namespace TALVANE_UNITY_ID {

// Checks sharing from two sides. One test asks a map for extraction descriptors and compares the
// returned addresses; the other builds a key by hand and compares it with its clone, with a key of
// another length and with a key of another class.
class ExtractedEnFields : public InvocationTest {};

TEST_F(ExtractedEnFields, OneRecordPerSourceAndLength) {
  VHTransformedFieldMap* map = vhtransformedfieldmap_new();
  ProcessingDescriptor* source = vh_new_processing_descriptor(kDescRecordField);
  ProcessingDescriptor* other = vh_new_processing_descriptor(kDescRecordField);
  ProcessingDescriptor* first = vh_get_extraction_descriptor(map, source, 10, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->kind, kDescNumberText);
  EXPECT_EQ(first->length, 10);
  // Sharing means the very same descriptor, so addresses are compared rather than contents.
  EXPECT_EQ(vh_get_extraction_descriptor(map, source, 10, nullptr), first);
  ProcessingDescriptor* longer = vh_get_extraction_descriptor(map, source, 12, nullptr);
  EXPECT_NE(longer, first);
  EXPECT_EQ(longer->length, 12);
  EXPECT_NE(vh_get_extraction_descriptor(map, other, 10, nullptr), first);
  vhtransformedfieldmap_release(map);
}

TEST_F(ExtractedEnFields, KeysOfAnotherClassAreNeverEqual) {
  // Only the address matters, as an identity for the key; these two unfilled bytes must never be
  // read as a value record.
  char places[2];
  const auto* source = reinterpret_cast<const EngineValueRecord*>(&places[0]);
  const VHExtractedEnFieldInfo key(source, 8);
  std::unique_ptr<VHInternalFieldTransformationInfo> copy(key.clone());
  EXPECT_TRUE(key.isEqual(*copy));
  EXPECT_EQ(copy->getValueRecord(), source);
  EXPECT_FALSE(key.isEqual(VHExtractedEnFieldInfo(source, 9)));
  // The first two words repeat the key's source address and length 8, so matching numbers alone
  // must not make the keys equal.
  uint64_t words[kConversionDescriptionWords] = {reinterpret_cast<uintptr_t>(source), 8};
  EXPECT_FALSE(key.isEqual(VHConvertedFieldInfo(words)));
}

}  // namespace TALVANE_UNITY_ID
