// The key-range analysis of the merge: strings whose ranges overlap nothing become one string of
// several pieces, overlapping strings one group whose strings continue each other where one
// starts after another ended, and with duplicate removal touching bounds stay together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/sort/vhmrgpass.h"
#include "engine/sort/vhsrtcore.h"

namespace {

class KeyRanges : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    init();
  }
  void init() {
    run_ = SortRunState{};
    key_.kind = kKeyBytes;
    key_.length = 1;
    run_.context = vh_sort_core_context(&key_, 1, 0, 1, ' ');
    run_.keyRange = 1;
  }

  // Adds strings with the given ranges ("13" is the range 1..3), in phase-1 order.
  void addStrings(const std::vector<std::string>& ranges) {
    bounds_ = ranges;  // the key bytes live here
    for (std::string& r : bounds_) {
      SortString* s = vh_add_sort_string(&run_, kPieceOnSortwork, nullptr, nullptr, 0);
      s->lowKey = reinterpret_cast<unsigned char*>(&r[0]);
      s->highKey = reinterpret_cast<unsigned char*>(&r[1]);
      names_.push_back(s);
    }
  }

  // The groups as texts: "m:" or "c:" (merged or copied), then each string as the ranges of its
  // pieces in order, strings separated by blanks.
  std::vector<std::string> groups(int touch) {
    StringGroup* first = nullptr;
    int32_t largest = 0;
    vh_group_strings_by_key_range(&run_, touch, 0, &first, &largest);
    std::vector<std::string> out;
    for (StringGroup* g = first; g != nullptr; g = g->next) {
      std::string text = g->merge != 0 ? "m:" : "c:";
      for (int32_t i = 0; i < g->count; ++i) {
        if (i > 0) text += ' ';
        const StringPiece* p = g->strings[i]->firstPiece;
        for (int32_t k = 0; k < g->strings[i]->pieceCount; ++k, p = p->next) {
          for (size_t n = 0; n < names_.size(); ++n) {
            if (pieces_[n] == p) text += bounds_[n];
          }
        }
      }
      out.push_back(text);
      largest_ = largest;
    }
    return out;
  }

  void rememberPieces() {
    for (SortString* s : names_) pieces_.push_back(s->firstPiece);
  }

  KeyPart key_{};
  SortRunState run_{};
  std::vector<std::string> bounds_;
  std::vector<SortString*> names_;
  std::vector<const StringPiece*> pieces_;
  int32_t largest_ = 0;
};

TEST_F(KeyRanges, GroupsFollowTheRangesInKeyOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> ranges;
    int touch;
    std::vector<std::string> expected;
    int32_t largest;
  };
  const Case cases[] = {
      {"an overlapping pair, then a string apart", {"13", "57", "24"}, 0, {"m:13 24", "c:57"}, 2},
      {"three disjoint strings become one of three pieces", {"56", "12", "34"}, 0, {"c:123456"}, 1},
      {"a string that starts after another ended continues it",
       {"13", "28", "56"}, 0, {"m:1356 28"}, 2},
      {"bounds of equal keys: the older string first, copied", {"13", "35"}, 0, {"c:1335"}, 1},
      {"bounds of equal keys with duplicate removal: merged", {"13", "35"}, 1, {"m:1335"}, 1},
      {"the younger string's range ends on the older one's start", {"35", "13"}, 0,
       {"m:13 35"}, 2},
  };
  for (const Case& c : cases) {
    renew();
    init();
    bounds_.clear();
    names_.clear();
    pieces_.clear();
    addStrings(c.ranges);
    rememberPieces();
    EXPECT_EQ(groups(c.touch), c.expected) << c.what;
    EXPECT_EQ(largest_, c.largest) << c.what;
  }
}

TEST_F(KeyRanges, WithoutKeyRangesEveryStringIsMergedInOneGroup) {
  run_.keyRange = 0;
  addStrings({"13", "57", "24"});
  rememberPieces();
  EXPECT_EQ(groups(0), (std::vector<std::string>{"m:13 57 24"}));
}

}  // namespace
