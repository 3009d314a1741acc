// Compare items of a key set built from its parts: placement in the key entry, merging, the
// routines of routine-compared parts and the parts that leave the list.
#include <cstring>
#include <vector>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhikdsc.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/definitions/vhkeyrtn.h"

namespace {

// Each row becomes one key part, and the rows' codes and directions become arrays in the same
// order, so entry i of both belongs to part i. The tests hand such rows to build(), which links
// the parts, runs vhikdsc over them and leaves the compare items in result_. They then check those
// items and which parts are still linked in list_.
struct PartSpec {
  uint32_t kind;
  uint32_t dataType;
  int32_t position;
  int32_t length;
  int16_t code;
  int16_t descending;
};

class KeyItems : public DefinitionsTest {
 protected:
  // Builds the parts, runs the items step and keeps what it gave.
  void build(const std::vector<PartSpec>& specs, uint32_t tieBreaks = 0) {
    KeyNode** link = &list_;
    // A test may build more than once, so the codes and directions start afresh here. parts_ is
    // not reset, so a test that builds again clears it first if it indexes the new parts.
    codes_.clear();
    directions_.clear();
    for (const PartSpec& s : specs) {
      KeyNode* part = vh_new_key_part();
      part->kind = s.kind;
      part->dataType = s.dataType;
      part->position = s.position;
      // One length serves as data, key and slot length, so these tests never see the three differ.
      part->dataLength = part->keyLength = part->slotLength = s.length;
      part->padAllowed = 1;
      parts_.push_back(part);
      *link = part;
      link = &part->next;
      codes_.push_back(s.code);
      directions_.push_back(s.descending);
    }
    // The three areas start at well-separated offsets, so an item's offset shows where its part
    // was placed: fixed slots from 2, variable slots from 40, record data from 100. An in-record
    // part at position 4 thus lies at 104.
    setup_.slotStart = 2;
    setup_.variableSlotStart = 40;
    setup_.recordDataStart = 100;
    setup_.tieBreakCount = tieBreaks;
    setup_.singleKeySet = 1;
    // The addresses are taken only after both vectors are full, since a push_back may move their
    // storage. The vectors are members, so the pointers stay valid after build() returns.
    setup_.compareCodes = codes_.data();
    setup_.descending = directions_.data();
    control_ = vh_new_key_control(1);
    // The list goes in by address because the step unlinks parts and may leave the head null.
    vhikdsc(&list_, &setup_, control_, &result_);
  }
  std::vector<KeyNode*> listed() const {
    std::vector<KeyNode*> out;
    for (KeyNode* p = list_; p != nullptr; p = p->next) out.push_back(p);
    return out;
  }

  KeyNode* list_ = nullptr;
  // Holds the parts in the order they were built, including those the step unlinks, so tests can
  // still reach them by index.
  std::vector<KeyNode*> parts_;
  std::vector<int16_t> codes_;
  std::vector<int16_t> directions_;
  KeyItemSetup setup_{};
  KeyControl* control_ = nullptr;
  KeyItemResult result_{};
};

TEST_F(KeyItems, AdjacentInRecordPartsMergeButTheSequenceNumberStaysApart) {
  build({{kKeyPartInRecord, 0, 0, 4, kCmpBytes, 0},
         {kKeyPartInRecord, 0, 4, 6, kCmpBytes, 0},
         {kKeyPartSequenceNumber, 11, 0, 8, kCmpBytes, 0}},
        1);
  // The parts at 0 to 4 and 4 to 10 touch and share code and direction, giving one item of 4 + 6
  // bytes at 100.
  ASSERT_EQ(result_.itemCount, 2);
  EXPECT_EQ(result_.items[0].offset, 100);
  EXPECT_EQ(result_.items[0].length, 10);
  EXPECT_EQ(result_.items[1].offset, 2);  // the first fixed slot
  EXPECT_EQ(result_.items[1].length, 8);
  EXPECT_EQ(control_->codedExtent, 10);
  // The in-record parts need no per-record work: only the sequence number stays.
  EXPECT_EQ(listed(), std::vector<KeyNode*>{parts_[2]});
}

TEST_F(KeyItems, DirectionsGapsAndOtherCodesKeepItemsApart) {
  build({{kKeyPartInRecord, 0, 0, 4, kCmpBytes, 0},
         {kKeyPartInRecord, 0, 4, 4, kCmpBytes, 1},
         {kKeyPartInRecord, 6, 8, 3, kCmpPacked, 1},
         {kKeyPartConverted, 10, 0, 4, kCmpBytes, 1},
         {kKeyPartConverted, 10, 0, 8, kCmpBytes, 1}});
  // Five parts give four items: the second differs from the first in direction, the third from the
  // second in compare code, and only the two converted parts join, 4 + 8 bytes.
  ASSERT_EQ(result_.itemCount, 4);
  EXPECT_EQ(result_.items[2].compareCode, kCmpPacked);
  // The converted parts lie in consecutive slots: one item of 12 bytes.
  EXPECT_EQ(result_.items[3].offset, 2);
  EXPECT_EQ(result_.items[3].length, 12);
  EXPECT_EQ(listed(), (std::vector<KeyNode*>{parts_[3], parts_[4]}));
}

TEST_F(KeyItems, VariablePartsLeaveTheListInReverseOrder) {
  build({{kKeyPartVariable, 0, 0, 200, kCmpVariableBytes, 0},
         {kKeyPartInRecord, 0, 0, 4, kCmpBytes, 0},
         {kKeyPartVariable, 0, 8, 300, kCmpVariableBytes, 0}});
  ASSERT_EQ(result_.itemCount, 3);
  EXPECT_EQ(result_.items[0].offset, 40);
  EXPECT_EQ(result_.items[0].length, 0);
  // The second variable part's slot follows 8 bytes after the first, whatever the parts' own
  // lengths of 200 and 300.
  EXPECT_EQ(result_.items[2].offset, 48);
  EXPECT_EQ(result_.variableParts, parts_[2]);
  // Each variable part taken out goes to the front of variableParts, so the last one met is its
  // head.
  EXPECT_EQ(parts_[2]->next, parts_[0]);
  EXPECT_EQ(list_, nullptr);
}

TEST_F(KeyItems, RoutineComparedPartsGetTheirRoutines) {
  NumericTextWorkArea own;
  vh_numeric_text_area_init(&own, '.', ',', 2);
  std::vector<PartSpec> specs = {{kKeyPartVariable, 16, 0, 20, kCmpVariableRoutine, 0},
                                 {kKeyPartVariableNumberText, 16, 8, 23, kCmpVariableRoutine, 0},
                                 {kKeyPartInRecordWithSlot, 0, 0, 12, kCmpRoutineFixed, 0}};
  build(specs);
  EXPECT_EQ(result_.items[0].compareRoutine, &vh_compare_edited_numeric);  // no table of its own
  EXPECT_EQ(result_.items[1].compareRoutine, &vh_compare_number_text);
  EXPECT_EQ(result_.items[2].compareRoutine, &vh_locale_compare_lengths);
  EXPECT_EQ(result_.routineCompare, 1);

  list_ = nullptr;
  parts_.clear();
  build({{kKeyPartVariable, 16, 0, 20, kCmpVariableRoutine, 0}});
  EXPECT_EQ(result_.items[0].compareRoutine, &vh_compare_edited_numeric);
  // With the part's own table the item follows its grouping style.
  list_ = nullptr;
  parts_.clear();
  // build() has no way to give a part a routine table, so this one is linked by hand.
  KeyNode** link = &list_;
  KeyNode* part = vh_new_key_part();
  part->kind = kKeyPartVariable;
  part->dataType = 16;
  part->routine = &own;
  *link = part;
  int16_t code = kCmpVariableRoutine;
  int16_t direction = 0;
  // The setup still points at the vectors of the last build, so both arrays are replaced by these
  // one-entry locals, which live until the call below is done.
  setup_.compareCodes = &code;
  setup_.descending = &direction;
  vhikdsc(&list_, &setup_, control_, &result_);
  EXPECT_EQ(result_.items[0].compareRoutine, &vh_compare_normalised_number);
  // A new part starts with table index -1, so 0 shows that the step gave this part's table the
  // first place.
  EXPECT_EQ(part->tableIndex, 0);
  EXPECT_EQ(static_cast<NumericTextWorkArea*>(result_.items[0].routineParameter)->groupingStyle, 2);
}

}  // namespace
