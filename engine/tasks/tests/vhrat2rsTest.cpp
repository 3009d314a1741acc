/*
 * Fills a returned record set from an array of records and a form, then reads back the count, the
 * layout fields and the message raised when delimiters differ. The forms go straight to vhrat2rs,
 * and the delimiter lookup it relies on is also called by itself.
 */
#include "engine/tasks/vhrat2rs.h"

#include <gtest/gtest.h>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/records/vhdlminf.h"

namespace {

class ReturnedSets : public InvocationTest {};

TEST_F(ReturnedSets, VariableFixedAndEmptySets) {
  // The record pointers stay null, since the expected fields come from the count and the form
  // alone.
  char* records[2] = {nullptr, nullptr};
  ReturnedRecordSet set{};
  set.userWords[0] = 77;
  ReturnedRecordForm variable{4, 1, 0, kLevelOutputVariable, nullptr, nullptr};
  vhrat2rs(records, 2, &variable, &set);
  EXPECT_EQ(set.count, 2);
  EXPECT_EQ(set.variable, 1);
  EXPECT_EQ(set.dataOffset, 6);
  EXPECT_EQ(set.userWords[0], 77);
  // The same set is used again, so the fixed form must replace what the variable one left:
  // variable goes from 1 to 0 and dataOffset from 6 to 0.
  ReturnedRecordForm fixed{0, 0, 80, kLevelOutputFixed, nullptr, nullptr};
  vhrat2rs(records, 1, &fixed, &set);
  EXPECT_EQ(set.variable, 0);
  EXPECT_EQ(set.fixedLength, 80u);
  EXPECT_EQ(set.dataOffset, 0);
  // An empty set leaves the form fields as they were.
  vhrat2rs(nullptr, 0, &variable, &set);
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(set.variable, 0);
  EXPECT_EQ(set.fixedLength, 80u);
}

TEST_F(ReturnedSets, DelimitersTheRecordsDoNotHaveAreNotConverted) {
  DelimiterOptions comma{kDelimiterString, ",", 1, 8, nullptr};
  DelimiterOptions semicolon{kDelimiterString, ";", 1, 8, nullptr};
  char* records[1] = {nullptr};
  ReturnedRecordSet set{};
  ReturnedRecordForm same{0, 1, 0, kLevelOutputStream, vhdlminf(1, &comma), vhdlminf(1, &comma)};
  EXPECT_EQ(raisedMessageNumber([&] { vhrat2rs(records, 1, &same, &set); }), 0);
  // The two delimiter infos differ only in their string, comma against semicolon, which is enough
  // for message 1402.
  ReturnedRecordForm other{0, 1, 0, kLevelOutputStream, vhdlminf(1, &comma),
                           vhdlminf(1, &semicolon)};
  EXPECT_EQ(raisedMessageNumber([&] { vhrat2rs(records, 1, &other, &set); }), 1402);
}

using ReturnedSetsDeathTest = ReturnedSets;

TEST_F(ReturnedSetsDeathTest, EachOutputOrganisationHandsItsDelimitersAndNoOtherIsKnown) {
  DelimiterOptions comma{kDelimiterString, ",", 1, 8, nullptr};
  const DelimitedScanInfo* delimiters = vhdlminf(1, &comma);
  // The last pointer is null, so a lookup that took the wrong one of the two would not match.
  const ReturnedRecordForm output{0, 1, 0, kLevelOutputStream, delimiters, nullptr};
  for (int32_t kind : {kLevelOutputFixed, kLevelOutputStream, kLevelOutputVariable}) {
    EXPECT_EQ(vhReturnOutDelimInfo(kind, &output), delimiters) << kind;
  }
  EXPECT_DEATH(vhReturnOutDelimInfo(4, &output), "65.*VHRETURNOUTDELIMINFO");
  char* records[1] = {nullptr};
  ReturnedRecordSet set{};
  // Both delimiter pointers are null here, yet the unknown kind 64 still ends the process in the
  // lookup.
  const ReturnedRecordForm unknown{0, 1, 0, 64, nullptr, nullptr};
  EXPECT_DEATH(vhrat2rs(records, 1, &unknown, &set), "65.*VHRETURNOUTDELIMINFO");
}

}  // namespace
