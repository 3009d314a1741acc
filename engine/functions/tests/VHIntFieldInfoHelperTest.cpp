// Merging neighbouring pieces of a record: adjacent whole pieces become one piece of character
// data, a gap, an open end, a partial start or a piece of another kind keep them apart; the
// lengths of a plain field; the full stop of a group reference.
#include "engine/functions/VHIntFieldInfoHelper.h"

#include <gtest/gtest.h>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/conversions/vhvlencs.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhnewdesc.h"

namespace TALVANE_UNITY_ID {

// Builds descriptors by hand and passes them to the merge, where a null result means the two
// pieces stay apart. The merge tests go from a pair that joins to pairs that each break one
// condition, and then to a context that forbids merging. The last test reads a field's lengths and
// finds the stop in a reference.
class IntFieldMerge : public InvocationTest {
 protected:
  static ProcessingDescriptor* piece(std::int32_t first, std::int32_t last,
                                     std::int32_t startOffset = 0, std::int32_t endOffset = -1) {
    // A start triple, then an end triple: piece(0, 9) gives {0, 0, 0, 9, -1, 0}. Start offset 0
    // and end offset -1 mark a whole piece, while -1 as last leaves the end open.
    const std::int32_t position[6] = {first, startOffset, 0, last, endOffset, 0};
    return vh_new_edit_descriptor(position, 0, 16, nullptr, 0);
  }
};

TEST_F(IntFieldMerge, AdjacentWholePiecesMergeIntoOne) {
  IntFieldMergeContext context;
  context.contextWord = 32;
  ProcessingDescriptor* merged = vhintfieldinfo_merge(piece(0, 9), piece(10, 19), 0, 0, 1, &context);
  ASSERT_NE(merged, nullptr);
  // The kind depends on whether input enclosing is defined, so the test asks for that setting
  // instead of fixing one kind.
  EXPECT_EQ(merged->kind, vh_input_enclosing_defined() != 0 ? kDescEnclosed : kDescDelimited);
  EXPECT_EQ(merged->slot[kEditSlotStartField].word, 0);
  EXPECT_EQ(merged->slot[kEditSlotEndField].word, 19);
  EXPECT_EQ(merged->slot[kEditSlotEndOffset].word, -1);
  EXPECT_EQ(merged->dataType, 0);
  EXPECT_EQ(merged->formatSettings, nullptr);
}

TEST_F(IntFieldMerge, PiecesThatDoNotTouchOrAreNotWholeStayApart) {
  IntFieldMergeContext context;
  struct Case {
    const char* what;
    ProcessingDescriptor* first;
    ProcessingDescriptor* second;
    std::int32_t mergeFlag;
    std::int32_t option;
  };
  ProcessingDescriptor* field = vh_new_processing_descriptor(kDescRecordField);
  // Pieces touch when last + 1 equals the next first: 9 + 1 = 10 joins, 11 leaves a gap. For the
  // open end, -1 + 1 = 0 would match the second piece's start, so it has to be refused for being
  // open.
  const Case cases[] = {
      {"a gap of one", piece(0, 9), piece(11, 19), 1, 0},
      {"an open end", piece(0, -1), piece(0, 9), 1, 0},
      {"an open second end", piece(0, 9), piece(10, -1), 1, 0},
      {"a partial start", piece(0, 9), piece(10, 19, 2), 1, 0},
      {"a partial end", piece(0, 9, 0, 4), piece(10, 19), 1, 0},
      {"no merge asked", piece(0, 9), piece(10, 19), 0, 0},
      {"an option", piece(0, 9), piece(10, 19), 1, 1},
      {"a field of another kind", piece(0, 9), field, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vhintfieldinfo_merge(c.first, c.second, c.option, 0, c.mergeFlag, &context),
              nullptr);
  }
  // Set only after the loop, since the rows share this context and must be refused for their own
  // reasons.
  context.mergingAllowed = 0;
  EXPECT_EQ(vhintfieldinfo_merge(piece(0, 9), piece(10, 19), 0, 0, 1, &context), nullptr);
}

TEST_F(IntFieldMerge, LengthsOfAPlainFieldAndTheFullStopOfAReference) {
  ProcessingDescriptor* field = vh_new_processing_descriptor(kDescRecordField);
  field->slot[0].word = 12;
  field->length = 7;
  std::int32_t answered = 0, first = 0, count = 0, length = 0, maximum = 0;
  vhintfieldinfo_get_lengths(field, &answered, &first, &count, &length, &maximum);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(first, 12);
  EXPECT_EQ(length, 7);
  EXPECT_EQ(maximum, 7);
  EXPECT_TRUE(vhintfieldinfo_has_own_extent(field));
  // The result is a zero-based index: "sales" fills 0 to 4, so the stop is at 5. Without a stop
  // the length comes back, also 5 here, so only comparing with the length tells the two apart.
  EXPECT_EQ(vhintfieldinfo_first_stop("sales.region", 12), 5);
  EXPECT_EQ(vhintfieldinfo_first_stop("sales", 5), 5);
}

}  // namespace TALVANE_UNITY_ID
