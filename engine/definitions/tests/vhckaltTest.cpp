// The check of a task's own collating sequence: repeated base characters, references without a
// position, characters and pairs repositioned twice, and the comparison class.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/api/vhrc.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/definitions/vhckalt.h"

namespace {

// Collating sequences are written here in a short text notation, turned into the linked lists of a
// descriptor and then checked. A test calls sequence() first, adds entries with base() and
// modify(), and runs vh_check_alternate_sequence last, because a checked descriptor is not
// examined again. The verdict is left in descriptorFlags, 1 for usable and 2 for invalid, and the
// comparison class in words[0]. A repeated base character raises 293 but leaves the sequence
// usable, while 122 and 312 make it invalid.
class AlternateSequenceTest : public CheckMessagesTest {
 protected:
  // A descriptor with the base kind; entries and modifications are added by the helpers.
  CollatingSequenceDescriptor* sequence(int32_t baseKind) {
    descriptors_.emplace_back();
    CollatingSequenceDescriptor* d = &descriptors_.back();
    d->sequenceKind = baseKind;
    return d;
  }
  // Adds base entries: "a" one character, "a-z" a range, "ab" a pair.
  void base(CollatingSequenceDescriptor* d, const std::vector<std::string>& items) {
    // The untyped slot pointers[0] is the head of the base list. Walking to its end first lets a
    // further call append instead of replacing earlier entries.
    auto** tail = reinterpret_cast<CollatingBaseEntry**>(&d->pointers[0]);
    while (*tail != nullptr) tail = &(*tail)->next;
    for (const std::string& item : items) {
      entries_.emplace_back();
      CollatingBaseEntry* e = &entries_.back();
      const auto* bytes = reinterpret_cast<const unsigned char*>(item.data());
      // The entry kind is 0 for one character, 2 for a range and 1 for a pair: "a-z" stores a and
      // z with kind 2, "ch" stores c and h with kind 1.
      if (item.size() == 1) {
        *e = CollatingBaseEntry{0, bytes[0], 0, {}, nullptr};
      } else if (item.size() == 3 && item[1] == '-') {
        *e = CollatingBaseEntry{2, bytes[0], bytes[2], {}, nullptr};
      } else {
        *e = CollatingBaseEntry{1, bytes[0], bytes[1], {}, nullptr};
      }
      *tail = e;
      tail = &e->next;
    }
  }
  // Adds a group of the kind with modifications written "moved>reference" (one or two
  // characters each side).
  void modify(CollatingSequenceDescriptor* d, const std::vector<std::string>& items,
              int32_t kind = 0) {
    // Every call makes a group of its own and appends it to the list at pointers[1], so two calls
    // can give one descriptor groups of different kinds.
    groups_.emplace_back();
    CollatingModificationGroup* group = &groups_.back();
    *group = CollatingModificationGroup{kind, nullptr, nullptr};
    auto** groupTail = reinterpret_cast<CollatingModificationGroup**>(&d->pointers[1]);
    while (*groupTail != nullptr) groupTail = &(*groupTail)->next;
    *groupTail = group;
    CollatingModification** tail = &group->modifications;
    for (const std::string& item : items) {
      // "x>zz" splits into the moved x and the reference zz. Two characters on a side set its pair
      // flag; for a single one the second byte stays 0.
      const auto at = item.find('>');
      const std::string moved = item.substr(0, at);
      const std::string reference = item.substr(at + 1);
      modifications_.emplace_back();
      CollatingModification* m = &modifications_.back();
      *m = CollatingModification{};
      m->movedIsPair = moved.size() == 2 ? 1 : 0;
      m->moved[0] = static_cast<unsigned char>(moved[0]);
      m->moved[1] = moved.size() == 2 ? static_cast<unsigned char>(moved[1]) : 0;
      m->referenceIsPair = reference.size() == 2 ? 1 : 0;
      m->reference[0] = static_cast<unsigned char>(reference[0]);
      m->reference[1] = reference.size() == 2 ? static_cast<unsigned char>(reference[1]) : 0;
      m->relation = 5;
      *tail = m;
      tail = &m->next;
    }
  }

  // Deques keep the addresses of existing elements when more are added at the end, which the
  // linked nodes and the returned descriptor pointers depend on.
  std::deque<CollatingSequenceDescriptor> descriptors_;
  std::deque<CollatingBaseEntry> entries_;
  std::deque<CollatingModificationGroup> groups_;
  std::deque<CollatingModification> modifications_;
};

TEST_F(AlternateSequenceTest, ExplicitBasesByTable) {
  struct Case {
    const char* what;
    std::vector<std::string> base;
    std::vector<std::string> modifications;
    Messages messages;
    int32_t state;
  };
  // In the third case the range places a, b and c, stops at d with 293, and the later b gives the
  // second 293. With base a-c, "x>ab" passes because a and b both have positions, but "y>az" lacks
  // z and gives 122. A listed pair such as zz serves as a reference even though z alone was never
  // placed.
  const std::vector<Case> cases = {
      {"a-z then m", {"a-z", "m"}, {}, {293}, 1},
      {"a range down places nothing", {"c-a", "a", "b", "c"}, {}, {}, 1},
      {"an overlapping range stops at the first placed", {"d", "a-z", "b"}, {}, {293, 293}, 1},
      {"a pair twice", {"ch", "a", "ch"}, {}, {293}, 1},
      {"a reference without a position is reported once", {"a-w"}, {"x>y", "z>y"}, {122}, 2},
      {"a moved character gets a position", {"a-c"}, {"x>a", "y>x"}, {}, 1},
      {"a pair reference needs both characters", {"a-c"}, {"x>ab", "y>az"}, {122}, 2},
      {"a listed pair reference is accepted", {"a-c", "zz"}, {"x>zz"}, {}, 1},
      {"one character moved twice", {"a-z"}, {"m>a", "m>b"}, {312}, 2},
      {"one pair moved twice", {"a-z"}, {"ch>a", "ch>b"}, {312}, 2},
  };
  for (const Case& c : cases) {
    CollatingSequenceDescriptor* d = sequence(0);
    base(d, c.base);
    // Without modifications no group is added, so these cases check the base entries alone.
    if (!c.modifications.empty()) modify(d, c.modifications);
    vh_check_alternate_sequence(d);
    EXPECT_EQ(messages(), c.messages) << c.what;
    EXPECT_EQ(d->descriptorFlags, c.state) << c.what;
    EXPECT_EQ(d->words[0], 2) << c.what;
  }
}

// A predefined base gives characters and pairs a position without listing them, so no 122 appears;
// moving x twice still gives 312. Kind 3 is the one here with comparison class 1.
TEST_F(AlternateSequenceTest, APredefinedBaseAcceptsEveryReference) {
  for (int32_t kind : {1, 2, 3, 4}) {
    CollatingSequenceDescriptor* d = sequence(kind);
    modify(d, {"x>y", "ab>cd", "x>q"});
    vh_check_alternate_sequence(d);
    EXPECT_EQ(messages(), Messages({312})) << kind;
    EXPECT_EQ(d->descriptorFlags, 2) << kind;
    EXPECT_EQ(d->words[0], kind == 3 ? 1 : 2) << kind;
  }
}

// Both groups move x. Were the second also of kind 0, this would be a 312, as in the tables above.
TEST_F(AlternateSequenceTest, OnlyModificationGroupsOfKindZeroAreChecked) {
  CollatingSequenceDescriptor* d = sequence(1);
  modify(d, {"x>y"});
  modify(d, {"x>y"}, 1);
  vh_check_alternate_sequence(d);
  EXPECT_EQ(messages(), Messages());
  EXPECT_EQ(d->descriptorFlags, 1);
}

TEST_F(AlternateSequenceTest, ACheckedOrMarkedDescriptorIsNotCheckedAgain) {
  CollatingSequenceDescriptor* d = sequence(0);
  base(d, {"a", "a"});
  vh_check_alternate_sequence(d);
  EXPECT_EQ(messages(), Messages({293}));
  // Cleared so that the next call can be seen to fill it in again, although the entries are not
  // examined a second time.
  d->words[0] = 0;
  vh_check_alternate_sequence(d);  // only the comparison class is filled in
  EXPECT_EQ(messages(), Messages());
  EXPECT_EQ(d->words[0], 2);

  CollatingSequenceDescriptor* marked = sequence(0);
  // With descriptorKind 1 the check leaves the descriptor untouched: the repeated a is not
  // reported, and both flags and class stay 0.
  marked->descriptorKind = 1;
  base(marked, {"a", "a"});
  vh_check_alternate_sequence(marked);
  EXPECT_EQ(messages(), Messages());
  EXPECT_EQ(marked->descriptorFlags, 0);
  EXPECT_EQ(marked->words[0], 0);
}

TEST_F(AlternateSequenceTest, RepeatsAreWarningsInRunModesThreeAndSix) {
  struct Case {
    int runMode;
    int severity;
  };
  for (const Case& c : std::vector<Case>{{3, 2}, {6, 2}, {4, 32}}) {
    vhctx_set_run_mode(c.runMode, 0);
    // Resets the severity so that the value read below belongs to this case and not to an earlier
    // one.
    vhrc_reset();
    CollatingSequenceDescriptor* d = sequence(0);
    // The range already places m, which gives 293, and the two moves of m below give 312, so both
    // kinds of repeat are raised in one check.
    base(d, {"a-z", "m"});
    modify(d, {"m>a", "m>b"});
    vh_check_alternate_sequence(d);
    EXPECT_EQ(messages(), Messages({293, 312})) << c.runMode;
    EXPECT_EQ(vhrc_severity(), c.severity) << c.runMode;
    EXPECT_EQ(d->descriptorFlags, 2) << c.runMode;  // 312 invalidates even as a warning
  }
}

}  // namespace
