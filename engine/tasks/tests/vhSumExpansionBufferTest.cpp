// The summary expansion buffer: slots handed out and given back, settling with alignment, and a
// rebuilt record moved into the place of a record folded away.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/tasks/vhSumExpansionBuffer.h"

namespace TALVANE_UNITY_ID {

TEST(SummaryExpansionBuffer, ADisabledBufferAlwaysHasRoomAndReservesNothing) {
  SummaryExpansionBuffer templ{};
  vhsumexp_make_template(&templ, 0, 64);
  std::vector<unsigned char> area(16);
  SummaryExpansionBuffer b{};
  vhsumexp_place_from_template(&templ, &b, area.data());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(vhsumexp_has_room(&b), 1u);
    EXPECT_EQ(vhsumexp_take_slot(&b), area.data());
  }
  vhsumexp_settle_slot(&b, 40, 8);  // nothing to settle
  EXPECT_EQ(b.cursor, area.data());
}

TEST(SummaryExpansionBuffer, TwoSlotsFitTwiceTheSlotSizeAndComeBackWhenSettledWithZero) {
  std::vector<unsigned char> area(200);
  SummaryExpansionBuffer b{};
  b.enabled = 1;
  b.slotSize = 100;
  vhsumexp_place(&b, area.data(), area.data(), 200);
  unsigned char* first = vhsumexp_take_slot(&b);
  unsigned char* second = vhsumexp_take_slot(&b);
  EXPECT_EQ(first, area.data());
  EXPECT_EQ(second, area.data() + 100);
  EXPECT_EQ(vhsumexp_has_room(&b), 0u);
  EXPECT_EQ(vhsumexp_take_slot(&b), nullptr);
  vhsumexp_settle_slot(&b, 0, 8);
  EXPECT_EQ(vhsumexp_has_room(&b), 1u);
  b.current = first;  // the first slot, once more the last one handed out
  b.currentLength = 100;
  b.cursor = area.data() + 100;
  vhsumexp_settle_slot(&b, 0, 8);
  EXPECT_EQ(b.available, 200);
  EXPECT_EQ(b.cursor, area.data());
  // A reset gives every slot back, and a template of the placed buffer places its whole size.
  vhsumexp_take_slot(&b);
  vhsumexp_reset(&b);
  EXPECT_EQ(b.available, 200);
  std::vector<unsigned char> other(200);
  SummaryExpansionBuffer copy{};
  vhsumexp_take_slot(&b);
  vhsumexp_place_from_template(&b, &copy, other.data());
  EXPECT_EQ(copy.available, 200);
  EXPECT_EQ(vhsumexp_drain(&copy), 200);
  EXPECT_EQ(copy.slotSize, 100);
  EXPECT_EQ(copy.start, nullptr);
}

TEST(SummaryExpansionBuffer, SettlingKeepsTheLengthRoundedUpToTheAlignment) {
  struct Case {
    int32_t length, alignment;
    int32_t kept;
  };
  const Case cases[] = {{101, 8, 104}, {101, 12, 108}, {101, 1, 101}, {96, 16, 96}, {101, 2, 102}};
  for (const Case& c : cases) {
    std::vector<unsigned char> area(400);
    SummaryExpansionBuffer b{};
    b.enabled = 1;
    b.slotSize = 200;
    vhsumexp_place(&b, area.data(), area.data(), 400);
    unsigned char* slot = vhsumexp_take_slot(&b);
    vhsumexp_settle_slot(&b, c.length, c.alignment);
    EXPECT_EQ(b.currentLength, c.kept) << c.length << " " << c.alignment;
    EXPECT_EQ(b.cursor, area.data() + c.kept);
    EXPECT_EQ(b.available, 400 - c.kept);
    EXPECT_EQ(vhsumexp_take_current(&b), slot);
    EXPECT_EQ(b.current, nullptr);
  }
}

TEST(SummaryExpansionBuffer, ARebuiltRecordMovesIntoAFoldedRecordThatIsLongEnough) {
  std::vector<unsigned char> area(300);
  std::vector<unsigned char> folded(120, 'f');
  std::vector<unsigned char> smaller(60, 's');
  SummaryExpansionBuffer b{};
  b.enabled = 1;
  b.slotSize = 150;
  vhsumexp_place(&b, area.data(), area.data(), 300);
  vhsumexp_offer_folded(&b, smaller.data(), 60);
  vhsumexp_offer_folded(&b, folded.data(), 120);
  vhsumexp_offer_folded(&b, smaller.data(), 60);  // smaller: the larger stays
  unsigned char* slot = vhsumexp_take_slot(&b);
  std::memset(slot, 'r', 110);
  vhsumexp_settle_slot(&b, 110, 8);
  EXPECT_EQ(b.cursor, area.data());  // the slot came back whole
  EXPECT_EQ(b.available, 300);
  EXPECT_EQ(vhsumexp_take_current(&b), folded.data());
  EXPECT_EQ(std::string(folded.begin(), folded.begin() + 110), std::string(110, 'r'));
  EXPECT_EQ(folded[110], 'f');
  // The folded record is used once; a record longer than any folded one keeps its slot.
  slot = vhsumexp_take_slot(&b);
  vhsumexp_settle_slot(&b, 130, 1);
  EXPECT_EQ(vhsumexp_take_current(&b), slot);
}

}  // namespace TALVANE_UNITY_ID
