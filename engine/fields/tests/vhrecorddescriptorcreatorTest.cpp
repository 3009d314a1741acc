// The engine's value ids, the record descriptors of task files with their source numbers, and
// the source-number tests.
#include "engine/fields/vhrecorddescriptorcreator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/FieldHandling/MixedRecordDescriptor.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/vhcndin.h"
#include "engine/fields/CorvanelValueId.h"
#include "engine/files/FileNameToMetadataGeneratorMap.h"
#include "engine/fields/tests/DescriptorValues.h"

namespace TALVANE_UNITY_ID {

TEST(CorvanelValueIds, EqualByClassAndData) {
  int a = 0;
  int b = 0;
  const CorvanelValueId plain(&a, 1);
  const CorvanelSourceNumberId source1(1);
  const CorvanelValueId plainOverSource(nullptr, 1);
  struct Case {
    const char* name;
    const ValueId& wanted;
    const ValueId& key;
    bool equal;
  };
  const CorvanelValueId same(&a, 1);
  const CorvanelValueId otherPointer(&b, 1);
  const CorvanelValueId otherNumber(&a, 2);
  const CorvanelCustomValueId custom1(1);
  const CustomValueId codeBase1(1);
  const Case cases[] = {
      {"equal number and pointer", plain, same, true},
      {"another pointer", plain, otherPointer, false},
      {"another number", plain, otherNumber, false},
      // The same data as a source-number id and as a plain id: equal from both sides, so that a
      // lookup finds the constant whichever of the two it is asked with.
      {"plain wanted, source-number key", plainOverSource, source1, true},
      {"source-number wanted, plain key", source1, plainOverSource, true},
      {"source numbers", source1, CorvanelSourceNumberId(1), true},
      {"other source numbers", source1, CorvanelSourceNumberId(2), false},
      {"a custom id is no value id", custom1, CorvanelValueId(nullptr, 1), false},
      {"the code base's custom id is not the engine's", custom1, codeBase1, false},
      {"custom ids", custom1, CorvanelCustomValueId(1), true},
      {"record ids", CorvanelUserRecordId(), CorvanelUserRecordId(), true},
      {"a record id is no base record id", CorvanelUserRecordId(), CorvanelBaseRecordId(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.wanted.isEqual(c.key), c.equal) << c.name;
  }
}

TEST(CorvanelValueIds, NullIndicatorIdsOwnTheirInnerIds) {
  int field = 0;
  const CorvanelValueNullIndicatorId first{CorvanelValueId(&field, 2)};
  const CorvanelValueNullIndicatorId second{CorvanelValueId(&field, 2)};
  EXPECT_TRUE(first.isEqual(second));
  EXPECT_FALSE(first.isEqual(CorvanelValueNullIndicatorId{CorvanelValueId(&field, 1)}));
  EXPECT_FALSE(first.isEqual(CorvanelValueId(&field, 2)));
  std::unique_ptr<ValueId> copy(cloneValueId(first));
  const auto& cloned = dynamic_cast<const CorvanelValueNullIndicatorId&>(*copy);
  EXPECT_TRUE(cloned.isEqual(first));
  EXPECT_NE(&cloned.getValueId(), &first.getValueId());
}

class TaskFileDescriptors : public DefinitionsTest {
 protected:
  // The value of an id in a record, "<missing>" or "<unknown>".
  static std::string read(RecordDescriptor* d, const ValueId& id, const std::string& record) {
    return descriptorValueOf(d, id, record);
  }
  static std::string number(uint16_t n) { return std::string(reinterpret_cast<char*>(&n), 2); }
};

// A file's descriptor carries its source number once, however often it is asked for.
TEST_F(TaskFileDescriptors, AFileCarriesItsSourceNumberOnce) {
  DescribedFile file{};
  file.maximumLength = 80;
  file.minimumLength = 1;
  RecordDescriptor* d = vhrecorddescriptorcreator_for_file(&file, 3, 0);
  ASSERT_NE(d, nullptr);
  file.descriptor = d;
  EXPECT_EQ(vhrecorddescriptorcreator_for_file(&file, 5, 0), d);
  EXPECT_EQ(read(d, CorvanelSourceNumberId(0), "abc"), number(3));
  EXPECT_EQ(read(d, CorvanelValueId(nullptr, 0), "abc"), number(3));
  EXPECT_EQ(d->getMaximumLength(), 80u);
  EXPECT_TRUE(d->getRecordValueId()->isEqual(CorvanelUserRecordId()));
}

// Three files that differ make a mixed descriptor whose record types carry 0, 1 and 2; files
// alike share the first file's descriptor with source number 0.
TEST_F(TaskFileDescriptors, AChainOfDifferingFilesIsMixed) {
  DescribedFile files[3]{};
  for (int i = 0; i < 3; ++i) {
    files[i].maximumLength = 10 + i;
    files[i].next = i < 2 ? &files[i + 1] : nullptr;
  }
  EXPECT_FALSE(vhrecorddescriptorcreator_files_alike(files, false));
  RecordDescriptor* mixed = vhrecorddescriptorcreator_for_chain(files, 0, 0, false);
  ASSERT_NE(vhrecorddescriptorcreator_as_mixed(mixed), nullptr);
  for (uint16_t type = 0; type < 3; ++type) {
    EXPECT_EQ(read(mixed, CorvanelSourceNumberId(0), number(type) + "rec"), number(type));
  }
  for (DescribedFile& f : files) f.maximumLength = 10;
  EXPECT_TRUE(vhrecorddescriptorcreator_files_alike(files, false));
  EXPECT_FALSE(vhrecorddescriptorcreator_files_alike(files, true));
  RecordDescriptor* shared = vhrecorddescriptorcreator_for_chain(files, 4, 0, false);
  EXPECT_EQ(vhrecorddescriptorcreator_as_mixed(shared), nullptr);
  EXPECT_EQ(read(shared, CorvanelSourceNumberId(0), "x"), number(0));
}

// A separator given in ASCII is found in a file of an EBCDIC code page.
TEST_F(TaskFileDescriptors, TheSeparatorIsConvertedToTheFilesEncoding) {
  ChainDelimiterOptions options{kOptionsExplicit, ";", 1, 11};  // CP37
  RecordDescriptor* d =
      vhrecorddescriptorcreator_new_user(0, 0, kOptionsGiven, &options, nullptr, 100, 0);
  ASSERT_TRUE(d->addSingleDelimitedField(CorvanelCustomValueId(1), 2, 0, false, 2, 0, false,
                                         nullptr));
  // ';' is 0x5E in CP37; the ASCII byte ';' is data there.
  EXPECT_EQ(read(d, CorvanelCustomValueId(1), "ab\x5E" "c;d"), "c;d");
}

// Source-number tests over a record descriptor's constant, over the constants of several sides
// and over two bytes of the record, evaluated for records.
TEST_F(TaskFileDescriptors, SourceNumberConditionsOfDescriptorsAndFields) {
  const std::string bytes = std::string("ab") + number(2) + "cd";
  const ComparedRecord record{reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<int32_t>(bytes.size()), 0};
  RecordDescriptor* single = vhrecorddescriptorcreator_new_user(2, 0, 0, nullptr, nullptr, 80, 0);
  // A joined record's descriptor: source 3 on side 1, source 5 on side 2.
  RecordDescriptor* sides = vhrecorddescriptorcreator_new_user(3, 1, 0, nullptr, nullptr, 80, 0);
  recorddescriptor_add_source_number(sides, 5, 2);
  struct Case {
    const char* name;
    ConditionEvalNode* test;
    int holds;
  };
  const SourceNumberRange two{2, 2};
  const SourceNumberRange zeroToOne{0, 1};
  const SourceNumberRange five{5, 5};
  const SourceNumberRange four{4, 4};
  const Case cases[] = {
      {"field in range", vhsourcenumber_condition_for_field(3, {1, 2}, 9), 1},
      {"field out of range", vhsourcenumber_condition_for_field(3, {3, 5}, 9), 0},
      {"field NE out of range", vhsourcenumber_condition_for_field(3, {3, 5}, 10), 1},
      {"field at another place", vhsourcenumber_condition_for_field(1, two, 9), 0},
      {"descriptor in range", vhsourcenumber_condition_for_descriptor(two, 9, single, 0), 1},
      {"descriptor out", vhsourcenumber_condition_for_descriptor(zeroToOne, 9, single, 0), 0},
      {"descriptor NE", vhsourcenumber_condition_for_descriptor(zeroToOne, 10, single, 0), 1},
      {"one side's source", vhsourcenumber_condition_for_sources(five, 9, sides, 2), 1},
      {"no side's source", vhsourcenumber_condition_for_sources(four, 9, sides, 2), 0},
      {"NE, one side is", vhsourcenumber_condition_for_sources(five, 10, sides, 2), 0},
      {"NE, no side is", vhsourcenumber_condition_for_sources(four, 10, sides, 2), 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vhcondition_evaluate(c.test, &record, nullptr), c.holds) << c.name;
  ConditionEvalNode* both = vhsourcenumber_condition_for_sources(five, 9, sides, 2);
  EXPECT_EQ(both->kind, kEvalOr);
  EXPECT_EQ(vhsourcenumber_condition_for_sources(five, 10, sides, 2)->kind, kEvalAnd);
}

// The invocation's file-attribute map is made once; dropped, the next request makes a new one.
TEST_F(TaskFileDescriptors, TheFileAttributeMapIsMadeOnceAndDropped) {
  FileNameToFileAttributeMap* map = filenametofileattributemap_get();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(filenametofileattributemap_get(), map);
  int file = 0;
  map->insert("layout.xml", &file);
  filenametofileattributemap_drop();
  void* found = nullptr;
  EXPECT_FALSE(filenametofileattributemap_get()->find("layout.xml", &found));
  filenametofileattributemap_drop();
  filenametofileattributemap_drop();  // nothing left to drop
}

TEST(SourceNumbers, TheTwoBytesAreTestedAgainstARange) {
  const unsigned char one[2] = {0x01, 0x00};
  const SourceNumberRange exactlyOne{1, 1};
  const SourceNumberRange twoToFive{2, 5};
  EXPECT_TRUE(vhsourcenumber_in_range(one, 2, &exactlyOne, 1));
  EXPECT_FALSE(vhsourcenumber_in_range(one, 2, &twoToFive, 1));
  EXPECT_TRUE(vhsourcenumber_in_range_or_missing(nullptr, 0, &twoToFive, 0));
  EXPECT_FALSE(vhsourcenumber_in_range_or_missing(nullptr, 0, &twoToFive, 1));
  EXPECT_FALSE(vhsourcenumber_in_range_or_missing(one, 2, &exactlyOne, 0));
  EXPECT_TRUE(vhsourcenumber_in_range_or_missing(one, 2, &exactlyOne, 1));
}

}  // namespace TALVANE_UNITY_ID
