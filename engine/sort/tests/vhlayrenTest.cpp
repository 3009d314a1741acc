// Rename nodes of a finished layout and the arrangement of group members by level.
#include <memory>
#include <string>
#include <vector>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/sort/vhlayrpt.h"

namespace {

class LayoutRenameTest : public DefinitionsTest {
 protected:
  // Nodes and descriptors kept at fixed addresses for the test's life.
  LayoutNode* node(LayoutNodeDescriptor d) {
    descriptors_.push_back(std::make_unique<LayoutNodeDescriptor>(d));
    nodes_.push_back(std::make_unique<LayoutNode>());
    nodes_.back()->descriptor = descriptors_.back().get();
    return nodes_.back().get();
  }
  // Makes a plain field, kind 2. The level matters to the group test; the rename tests leave it at
  // 5.
  LayoutNode* field(int32_t position, int32_t length, int32_t type, int32_t level = 5) {
    LayoutNodeDescriptor d{};
    d.kind = 2;
    d.position = position;
    d.length = length;
    d.dataType = type;
    d.level = level;
    return node(d);
  }
  // Makes a kind 5 node that names a separate renaming field and the first and last field it
  // covers; a null end means a single field. The renaming field is not in the chain itself, so
  // tests reach it through renamingOut.
  LayoutNode* rename(LayoutNode* start, LayoutNode* end, LayoutNode** renamingOut) {
    LayoutNodeDescriptor own{};
    own.kind = 2;
    own.name = "R";
    own.nameLength = 1;
    LayoutNode* renaming = node(own);
    LayoutNodeDescriptor d{};
    d.kind = 5;
    d.renaming = renaming;
    d.start = start;
    d.end = end;
    *renamingOut = renaming;
    return node(d);
  }
  // The last node's next stays null from the value-initialisation in make_unique, and that null
  // ends the chain.
  static void chain(std::initializer_list<LayoutNode*> list) {
    LayoutNode* previous = nullptr;
    for (LayoutNode* n : list) {
      if (previous != nullptr) previous->next = n;
      previous = n;
    }
  }

  std::vector<std::unique_ptr<LayoutNodeDescriptor>> descriptors_;
  std::vector<std::unique_ptr<LayoutNode>> nodes_;
};

TEST_F(LayoutRenameTest, ARangeBecomesCharacterDataFromItsFirstToItsLastField) {
  LayoutNode* a = field(10, 5, 6);
  LayoutNode* b = field(20, 4, 8);
  LayoutNode* single = field(30, 3, 6);
  LayoutNode* renaming = nullptr;
  LayoutNode* singleRenaming = nullptr;
  LayoutNode* range = rename(a, b, &renaming);
  LayoutNode* one = rename(single, nullptr, &singleRenaming);
  LayoutNode* after = field(40, 1, 0);
  chain({a, b, range, single, one, after});
  CallOutcome outcome = call([&](StateRecord*) { vh_resolve_rename_nodes(a); });
  EXPECT_EQ(outcome.result.errorNumber, 0);
  const LayoutNodeDescriptor* r = renaming->descriptor;
  EXPECT_EQ(r->position, 10);
  // Field b ends at 20 + 4 = 24 and a starts at 10, so the length is 14 and takes in the gap from
  // 15 to 19. Type 0 replaces the types 6 and 8 of the two ends.
  EXPECT_EQ(r->length, 14);
  EXPECT_EQ(r->dataType, 0);
  // A single field is renamed with its own type and length.
  EXPECT_EQ(singleRenaming->descriptor->position, 30);
  EXPECT_EQ(singleRenaming->descriptor->length, 3);
  EXPECT_EQ(singleRenaming->descriptor->dataType, 6);
  // The rename nodes became the renaming fields' nodes in their places.
  EXPECT_EQ(range->descriptor, r);
  EXPECT_EQ(range->next, single);
  EXPECT_EQ(one->descriptor, singleRenaming->descriptor);
  EXPECT_EQ(one->next, after);
}

TEST_F(LayoutRenameTest, ARangeEndingWhereItStartsIsAnError) {
  struct Case {
    int32_t endPosition;
    int32_t endLength;
    bool error;
  } cases[] = {
      {10, 5, true},   // the start field itself
      {8, 20, true},   // ends after, but starts before the start field
      {12, 3, true},   // lies inside the start field
      {12, 4, false},  // reaches one byte beyond
  };
  // The start field covers 10 to 14. An end field that starts at 8, or that reaches no further
  // than 14, fails: 12 + 3 stops at 14, while 12 + 4 reaches 15 and gives the length 16 - 10 = 6.
  for (const Case& c : cases) {
    LayoutNode* start = field(10, 5, 0);
    LayoutNode* end = field(c.endPosition, c.endLength, 0);
    LayoutNode* renaming = nullptr;
    LayoutNode* range = rename(start, end, &renaming);
    chain({start, end, range});
    CallOutcome outcome = call([&](StateRecord*) { vh_resolve_rename_nodes(start); });
    EXPECT_EQ(outcome.result.errorNumber, c.error ? 1470 : 0) << c.endPosition;
    // In the error rows the status and the replaced node are checked after the message was raised,
    // so an error must not leave the rename node unresolved in the chain.
    EXPECT_EQ(renaming->descriptor->status, c.error ? 2 : 0) << c.endPosition;
    EXPECT_EQ(range->descriptor, renaming->descriptor) << "replaced either way";
    if (c.error) {
      EXPECT_NE(std::string(outcome.result.text).find("rename start field must be before"),
                std::string::npos);
    } else {
      EXPECT_EQ(renaming->descriptor->length, 6);
    }
  }
}

TEST_F(LayoutRenameTest, ARenamingFieldInErrorIsLeftAsItIs) {
  LayoutNode* start = field(10, 5, 6);
  LayoutNode* renaming = nullptr;
  LayoutNode* one = rename(start, nullptr, &renaming);
  // Status 2 is what a failed rename leaves behind. The length 99 is a marker: resolving the field
  // would overwrite it with 5.
  renaming->descriptor->status = 2;
  renaming->descriptor->length = 99;
  chain({start, one});
  vh_resolve_rename_nodes(start);
  EXPECT_EQ(renaming->descriptor->length, 99);
  EXPECT_EQ(one->descriptor, renaming->descriptor);
}

TEST_F(LayoutRenameTest, GroupMembersAreArrangedByLevelOnce) {
  // 01 G
  //   05 A
  //     10 A1
  //     10 A2 (a group of its own)
  //       15 X
  //   05 B
  LayoutNode* a = field(0, 4, 0, 5);
  LayoutNode* a1 = field(0, 2, 0, 10);
  // This group gets no members pointer. Its member x follows it in the one flat chain, and the
  // higher level 15 makes x its child.
  LayoutNodeDescriptor inner{};
  inner.kind = 1;
  inner.groupWord = 1;
  inner.level = 10;
  LayoutNode* a2 = node(inner);
  LayoutNode* x = field(2, 2, 0, 15);
  LayoutNode* b = field(4, 4, 0, 5);
  chain({a, a1, a2, x, b});
  LayoutNodeDescriptor group{};
  group.kind = 1;
  group.groupWord = 1;
  group.level = 1;
  group.members = a;
  LayoutNode* g = node(group);
  // A member with a higher level number than the one before it becomes that one's first child. B
  // at level 5 closes the open branches at 15 and 10 and becomes the sibling of A.
  vh_resolve_rename_nodes(g);
  EXPECT_EQ(g->descriptor->arranged, 1);
  EXPECT_EQ(a->firstChild, a1);
  EXPECT_EQ(a->nextSibling, b);
  EXPECT_EQ(a1->nextSibling, a2);
  EXPECT_EQ(a1->firstChild, nullptr);
  EXPECT_EQ(a2->firstChild, x);
  EXPECT_EQ(a2->nextSibling, nullptr);
  EXPECT_EQ(a2->descriptor->arranged, 1);
  EXPECT_EQ(b->firstChild, nullptr);
  EXPECT_EQ(b->nextSibling, nullptr);
  // An arranged group is not arranged again.
  a->firstChild = nullptr;
  // Arranging again would point firstChild back to a1, so the null that stays proves that the
  // arranged flag stops the work.
  vh_resolve_rename_nodes(g);
  EXPECT_EQ(a->firstChild, nullptr);
}

}  // namespace
