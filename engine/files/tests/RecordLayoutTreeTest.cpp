// Layouts defined from their text walked as trees: members under their groups, repeated fields
// as their elements, each element where it lies in the record.
#include "engine/files/RecordLayoutTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/files/FileNameToMetadataGeneratorMap.h"
#include "engine/files/RecordLayoutTLVOptionsGenerator.h"
#include "engine/language/tests/TaskTextFixture.h"

namespace TALVANE_UNITY_ID {

class LayoutTrees : public TaskTextTest {
 protected:
  // The pre-order walk as lines "depth name place", place being the start byte of a positional
  // field, byte.bit of a bit field, the start field of a delimited one.
  std::string walk(bool expand) {
    RecordLayoutTree tree(task()->layoutFields, expand, nullptr);
    PreOrderTreeIterator<RecordLayoutField> it;
    it.reset(tree.getRoot());
    std::string text;
    while (it.next()) {
      RecordLayoutField* node = nullptr;
      int32_t depth = 0;
      it.getCurrent(node, depth);
      const FieldDefinition* f = node->getFieldDefinition();
      const PositionPart* p = f->layout.positionPart;
      text += std::to_string(depth) + " " + std::string(f->name.data, f->name.length) + " ";
      if (p->subKind == 1) {
        text += std::to_string(p->positional.startPosition);
      } else if (p->subKind == 0) {
        text += std::to_string(p->bit.bytePosition) + "." + std::to_string(p->bit.bitLocation);
      } else {
        text += "f" + std::to_string(p->delimited.startField);
      }
      text += "\n";
    }
    return text;
  }
};

TEST_F(LayoutTrees, ArraysAreWalkedAsTheirElementsWhereTheyLie) {
  struct Case {
    const char* layout;
    const char* expanded;
    const char* notExpanded;
  };
  const Case cases[] = {
      {"/RECORDLAYOUT R { A CHARACTER 2 REPEAT 3, B CHARACTER 1 }",
       "0 R 1\n1 A[1] 1\n1 A[2] 3\n1 A[3] 5\n1 B 7\n",
       "0 R 1\n1 A 1\n2 A[1] 1\n2 A[2] 3\n2 A[3] 5\n1 B 7\n"},
      // A repeated group: each element's members follow it by the group's length.
      {"/RECORDLAYOUT R { K CHARACTER 1, G { X CHARACTER 2, Y CHARACTER 3 } REPEAT 2, Z "
       "CHARACTER 1 }",
       "0 R 1\n1 K 1\n1 G[1] 2\n2 X 2\n2 Y 4\n1 G[2] 7\n2 X 7\n2 Y 9\n1 Z 12\n",
       "0 R 1\n1 K 1\n1 G 2\n2 G[1] 2\n3 X 2\n3 Y 4\n2 G[2] 7\n3 X 7\n3 Y 9\n1 Z 12\n"},
      // Bits carry into the next byte.
      {"/RECORDLAYOUT R { C CHARACTER 1, B BITS 3 REPEAT 3 }",
       "0 R 1\n1 C 1\n1 B[1] 2.1\n1 B[2] 2.4\n1 B[3] 2.7\n",
       "0 R 1\n1 C 1\n1 B 2.1\n2 B[1] 2.1\n2 B[2] 2.4\n2 B[3] 2.7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    ASSERT_EQ(define(c.layout), 0);
    EXPECT_EQ(walk(true), c.expanded);
    EXPECT_EQ(walk(false), c.notExpanded);
    endAllInvocations();
  }
}

TEST_F(LayoutTrees, ADelimitedArrayMovesByFields) {
  ASSERT_EQ(define("/DELIMITEDRECORDLAYOUT D { P, Q REPEAT 3, S }"), 0);
  EXPECT_EQ(walk(true), "0 D f1\n1 P f1\n1 Q[1] f2\n1 Q[2] f3\n1 Q[3] f4\n1 S f5\n");
}

TEST_F(LayoutTrees, TheWalkNeedsARoot) {
  PreOrderTreeIterator<RecordLayoutField> it;
  EXPECT_DEATH(it.reset(nullptr), "PreOrderTreeIterator");
}

// A description file is described once per invocation: the second target that names it finds
// the first one's generator and makes none.
TEST_F(LayoutTrees, ADescriptionFileGetsOneGeneratorPerInvocation) {
  ASSERT_EQ(define("/RECORDLAYOUT R { A CHARACTER 2 }"), 0);
  int made = 0;
  std::vector<RecordLayoutMetadataGenerator*> answers;
  callMapped(
      [&](StateRecord*) {
        const auto make = [&]() -> RecordLayoutMetadataGenerator* {
          ++made;
          return new RecordLayoutTLVOptionsGenerator(nullptr, 0);
        };
        for (const char* name : {"a/out.txt", "a/out.txt", "b/out.txt"}) {
          answers.push_back(vhorfmi_register_description(name, make));
        }
        EXPECT_EQ(FileNameToMetadataGeneratorMap::get()->find("a/out.txt"), answers[0]);
        EXPECT_EQ(FileNameToMetadataGeneratorMap::get()->find("c/out.txt"), nullptr);
      },
      StatePair{0, 7}, &handle_);
  EXPECT_EQ(made, 2);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_NE(answers[0], nullptr);
  EXPECT_EQ(answers[1], nullptr);
  EXPECT_NE(answers[2], nullptr);
}

}  // namespace TALVANE_UNITY_ID
