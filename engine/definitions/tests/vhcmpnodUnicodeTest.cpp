// A worker's copy of a Unicode comparison node compares through a comparator of its own, and
// releasing the copy leaves the master's comparison context alone.
#include <gtest/gtest.h>

#include "common/Generic/Utilities/UnicodeComparator.h"
#include "common/Generic/Utilities/UnicodeComparisonContext.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhcmpnod.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/conversions/VHUnicode.h"

namespace {

class UnicodeComparisonNodeTest : public DefinitionsTest {};

TEST_F(UnicodeComparisonNodeTest, AWorkersCopyComparesThroughItsOwnComparator) {
  const CallOutcome outcome = call([](StateRecord*) {
    ComparisonNode* master = vh_new_comparison_node();
    master->op = 6;  // LT
    master->mode = 3;
    master->routine = reinterpret_cast<void*>(unicode_compare_utf16);
    master->parameter = vh_unicode_compare_context(1);
    auto* masterContext = static_cast<UnicodeComparisonContext*>(master->parameter);
    UnicodeComparator* masterComparator = masterContext->comparator;

    ComparisonNode* copy = vh_clone_comparison_node(master);
    ASSERT_NE(copy, master);
    EXPECT_EQ(vh_clone_comparison_node(master), copy);  // one copy per clone set
    auto* copyContext = static_cast<UnicodeComparisonContext*>(copy->parameter);
    ASSERT_NE(copyContext, masterContext);
    ASSERT_NE(copyContext->comparator, nullptr);
    EXPECT_NE(copyContext->comparator, masterComparator);

    // Both order U+1F600 (a surrogate pair) above U+FF21 by code point.
    const char16_t high[] = {0xD83D, 0xDE00};
    const char16_t low[] = {0xFF21, 0x0020};
    const uint32_t length = sizeof high;
    for (ComparisonNode* node : {master, copy}) {
      auto* context = static_cast<UnicodeComparisonContext*>(node->parameter);
      EXPECT_EQ(unicode_compare_utf16(low, high, &length, &length, &context), -1);
    }

    vh_delete_comparison_node(copy);
    vh_delete_comparison_node(master);  // a master is left alone
    EXPECT_EQ(master->parameter, masterContext);
    EXPECT_EQ(masterContext->comparator, masterComparator);
    EXPECT_EQ(vh_unicode_compare_context(1), masterContext);  // made once per invocation
  });
  EXPECT_EQ(outcome.returned, 0);
  EXPECT_EQ(outcome.result.errorNumber, 0);
}

}  // namespace
