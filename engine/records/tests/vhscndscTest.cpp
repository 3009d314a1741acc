// Worker copies of delimited-record descriptors: each copy scans with its own field scanner and
// field positions, and deleting it leaves the master whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/vhclonemap.h"
#include "engine/records/vhdlminf.h"
#include "engine/records/vhrecproc.h"
#include "engine/records/vhscndsc.h"

namespace {

// The tests run with a run context set up and with the map that ties masters to their copies.
// TearDown undoes this in reverse, removing the map while the context still exists.
class ScannerDescriptorTest : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    vhpiini();
  }
  void TearDown() override {
    vhclonedmemorymap_destroy();
    vhpiini_term();
    InvocationTest::TearDown();
  }
  static DelimitedScanInfo* commaSeparated() {
    DelimiterOptions comma{kDelimiterString, ",", 1, 8, nullptr};
    return vhdlminf(1, &comma);
  }
};

TEST_F(ScannerDescriptorTest, AWorkerScansWithItsOwnScannerAndFieldPositions) {
  DelimitedScanInfo* first = commaSeparated();
  DelimitedScanInfo* second = commaSeparated();
  DelimitedScanInfo* both[2] = {first, second};
  // Both descriptors now use one array of field positions, which lets the test check below that
  // their copies share one as well.
  vhdlmini_share_fields(both, 2, 8);
  ASSERT_NE(first->scanner, nullptr);
  first->scanner->setFieldCapacity(8);
  const std::string master = "a,b";
  first->scanner->scan(master.data(), master.data() + master.size());
  // A marker value, so that the copy can be seen to start with the master's contents.
  first->fieldPositions[0] = 7;

  // Copies belong to the selected set, so a set must be added and selected before the first
  // descriptor is cloned.
  const unsigned set = vhclonedmemorymap_add_set();
  vhclonedmemorymap_select_set(set);
  DelimitedScanInfo* copy = vh_clone_scanner_descriptor(first);
  DelimitedScanInfo* other = vh_clone_scanner_descriptor(second);
  EXPECT_EQ(vh_clone_scanner_descriptor(first), copy);  // one copy per set
  ASSERT_NE(copy, first);
  ASSERT_NE(copy->scanner, first->scanner);
  EXPECT_EQ(copy->scanner->getSeparator(), ",");
  // Positions shared by two masters stay shared by their copies, apart from the masters'.
  EXPECT_NE(copy->fieldPositions, first->fieldPositions);
  EXPECT_EQ(copy->fieldPositions, other->fieldPositions);
  EXPECT_EQ(copy->fieldPositions[0], 7);
  // The delimiter table is not duplicated: copy and master point to the same one.
  EXPECT_EQ(copy->delimiterTable, first->delimiterTable);

  // The worker's scan does not disturb what the master found.
  const std::string record = "x,y,z,w";
  copy->scanner->scan(record.data(), record.data() + record.size());
  copy->fieldPositions[0] = 9;
  // The worker's record has three commas and the master's had one, so a scanner shared by the two
  // would show the same count on both sides.
  EXPECT_EQ(copy->scanner->separatorCount(), 3);
  EXPECT_EQ(first->scanner->separatorCount(), 1);
  EXPECT_EQ(first->fieldPositions[0], 7);

  vh_delete_scanner_descriptor(copy);
  vh_delete_scanner_descriptor(other);
  // Deleting a copy also takes it out of the map, which no longer knows the address as a clone.
  EXPECT_FALSE(vhclonedmemorymap_is_clone(copy));
  vhclonedmemorymap_select_originals();
  // Deleting a master is not the callback's to do.
  vh_delete_scanner_descriptor(first);
  EXPECT_EQ(first->scanner->separatorCount(), 1);
  EXPECT_EQ(first->fieldPositions[0], 7);
}

TEST_F(ScannerDescriptorTest, ADescriptorWithoutScannerOrPositionsIsCopiedAsABlock) {
  DelimitedScanInfo* undelimited = vhdlminf(2, nullptr);
  // With the scanner cleared there is nothing to build anew for the copy, and its null pointers
  // must stay null.
  undelimited->scanner = nullptr;
  const unsigned set = vhclonedmemorymap_add_set();
  vhclonedmemorymap_select_set(set);
  DelimitedScanInfo* copy = vh_clone_scanner_descriptor(undelimited);
  ASSERT_NE(copy, undelimited);
  EXPECT_EQ(copy->scanner, nullptr);
  EXPECT_EQ(copy->fieldPositions, nullptr);
  EXPECT_EQ(copy->delimitedFlag, undelimited->delimitedFlag);
  vh_delete_scanner_descriptor(copy);
  // A null descriptor is passed through as null, so callers need not test for it first.
  EXPECT_EQ(vh_clone_scanner_descriptor(nullptr), nullptr);
  vhclonedmemorymap_select_originals();
}

}  // namespace
