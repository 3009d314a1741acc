// Key part lists of a merge's differently laid-out inputs: comparers, shared sequence numbers,
// evened-out literal lengths and the rotation at a tie-break marker.
#include "engine/sort/vhinkeyp.h"

#include <string>
#include <vector>

#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhcmptyp.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/vhkeyrtn.h"

namespace TALVANE_UNITY_ID {

// One input's key description: its nodes and the three per-node arrays.
struct Input {
  // The four vectors run in parallel: index i describes the same node in each, so nodes are to be
  // added through add(), which extends them all.
  std::vector<InputKeyNode> nodes;
  std::vector<int16_t> positions;
  std::vector<InputKeyType> types;
  std::vector<int32_t> typeCodes;
  // Backs the bytes that a literal node's value points to. The characters may lie inside the
  // string object itself, so the Input must not move once that pointer is taken.
  std::string literal;

  void add(int32_t kind, int32_t length, int16_t position, int32_t typeCode,
           int32_t dataType = 0) {
    InputKeyNode node{};
    node.kind = kind;
    node.length = length;
    node.scaledLength = length;
    // Rounds up to an even number: 3 gives 4, and 4 stays 4.
    node.evenLength = (length + 1) & ~1;
    nodes.push_back(node);
    positions.push_back(position);
    InputKeyType type{};
    // The data type goes into the type's code, while typeCode goes into its own array; a test that
    // swaps the last two arguments of add() still compiles but selects another comparer.
    type.code = dataType;
    types.push_back(type);
    typeCodes.push_back(typeCode);
  }
  InputKeyNode* link() {
    // Links are made only after the last add(), because a growing vector moves its nodes and would
    // leave earlier links dangling. Writing i + 1 < size() also keeps an empty vector from
    // wrapping round, as size() - 1 would.
    for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].next = &nodes[i + 1];
    return nodes.empty() ? nullptr : &nodes[0];
  }
};

struct Built {
  std::vector<InputKeyPart*> lists;
  // These point at nodes inside the inputs, so the inputs must outlive the Built. The builder
  // receives this array and may change a head, as the marker test shows.
  std::vector<InputKeyNode*> heads;
  InputKeyLayout layout{};
};

Built build(std::vector<Input>& inputs, const NumericTextWorkArea* table = nullptr) {
  Built b;
  const int32_t n = static_cast<int32_t>(inputs.size());
  std::vector<int16_t*> positions;
  std::vector<InputKeyType*> types;
  std::vector<int32_t*> codes;
  for (Input& in : inputs) {
    b.heads.push_back(in.link());
    positions.push_back(in.positions.data());
    types.push_back(in.types.data());
    codes.push_back(in.typeCodes.data());
  }
  // The builder fills one list per input through a plain pointer, so the slots must exist before
  // the call.
  b.lists.assign(inputs.size(), nullptr);
  vh_build_input_key_parts(n, &b.layout, positions.data(), types.data(), codes.data(),
                           b.heads.data(), table, b.lists.data());
  return b;
}

std::vector<int32_t> sequences(const InputKeyPart* list) {
  std::vector<int32_t> out;
  for (; list != nullptr; list = list->next) out.push_back(list->sequence);
  return out;
}

class InputKeyPartsTest : public DefinitionsTest {};

TEST_F(InputKeyPartsTest, AlikeLeadingPartsShareTheFirstInputsSequenceNumbers) {
  std::vector<Input> inputs(3);
  // Inputs 0 and 1 agree on both parts; input 2 only on the first (its second sits elsewhere).
  for (Input& in : inputs) in.add(6, 4, 1, 0);
  inputs[0].add(6, 8, 2, 0);
  inputs[1].add(6, 8, 2, 0);
  inputs[2].add(6, 8, 3, 0);
  Built b = build(inputs);
  EXPECT_EQ(sequences(b.lists[0]), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(sequences(b.lists[1]), (std::vector<int32_t>{1, 2}));
  // Its first part matches and shares number 1. The second differs in position and takes its own
  // number: two inputs of two parts come before it, so 2 x 2 + 2 = 6.
  EXPECT_EQ(sequences(b.lists[2]), (std::vector<int32_t>{1, 6}));
  EXPECT_EQ(b.lists[0]->routine, reinterpret_cast<void*>(&vh_compare_bytes));
  EXPECT_EQ(b.lists[0]->positionCode, 1);
  EXPECT_EQ(b.lists[2]->next->positionCode, 3);
}

TEST_F(InputKeyPartsTest, AlikeNeedsTheWholePrefixAndTypeDetails) {
  std::vector<Input> inputs(2);
  inputs[0].add(6, 4, 1, 19, 0);
  inputs[1].add(6, 4, 1, 19, 0);
  inputs[0].types[0].scale = 2;  // located parts must also agree on scale and width
  inputs[0].add(6, 2, 2, 0);
  inputs[1].add(6, 2, 2, 0);
  Built b = build(inputs);
  EXPECT_EQ(sequences(b.lists[0]), (std::vector<int32_t>{1, 2}));
  // The second parts are alike, yet input 1 does not share number 2, because the first parts
  // already differ in scale. Its own numbers are 1 x 2 + 1 = 3 and 1 x 2 + 2 = 4.
  EXPECT_EQ(sequences(b.lists[1]), (std::vector<int32_t>{3, 4}));
  // Located parts go to the layout's list with their direction.
  ASSERT_NE(b.layout.located, nullptr);
  // Only the two parts with type code 19 are listed, input 0's before input 1's; the second parts,
  // with code 0, stay out.
  EXPECT_EQ(b.layout.located->part, b.lists[0]);
  EXPECT_EQ(b.layout.located->part->direction, 2);
  ASSERT_NE(b.layout.located->next, nullptr);
  EXPECT_EQ(b.layout.located->next->input, 1);
  EXPECT_EQ(b.layout.located->next->next, nullptr);
}

TEST_F(InputKeyPartsTest, AShorterLiteralIsLengthenedAndOtherNodesGoToTheLayout) {
  std::vector<Input> inputs(3);
  inputs[0].add(2, 3, 1, 0);  // literal "ABC"
  inputs[0].literal = "ABC";
  inputs[0].nodes[0].value = reinterpret_cast<unsigned char*>(inputs[0].literal.data());
  inputs[1].add(6, 6, 1, 0);
  inputs[2].add(9, 4, 1, 0);  // a field node shorter than the longest
  Built b = build(inputs);
  const InputKeyNode* literal = b.heads[0];
  // The longest node at this place is input 1's with 6, so the literal grows from 3 to 6 in all
  // three lengths. Only the three original characters are checked below, not what fills the rest.
  EXPECT_EQ(literal->length, 6);
  EXPECT_EQ(literal->scaledLength, 6);
  EXPECT_EQ(literal->evenLength, 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(literal->value), 3), "ABC");
  EXPECT_NE(literal->value, reinterpret_cast<unsigned char*>(inputs[0].literal.data()));
  EXPECT_EQ(inputs[0].literal, "ABC") << "the old buffer is left as it was";
  // The field node has no literal bytes to extend, so it is listed as unequal instead. It is the
  // sole entry: the literal now has the full length and input 1 had it from the start.
  ASSERT_EQ(b.layout.unequalNodes, b.heads[2]);
  EXPECT_EQ(b.layout.unequalNodes->layoutNext, nullptr);
  EXPECT_EQ(b.heads[1]->length, 6);
}

TEST_F(InputKeyPartsTest, RoutineComparedPartsKeepTheirLengths) {
  std::vector<Input> inputs(2);
  inputs[0].add(2, 3, 1, 18);
  inputs[1].add(6, 6, 1, 18);
  Built b = build(inputs);
  EXPECT_EQ(b.heads[0]->length, 3);
  EXPECT_EQ(b.layout.unequalNodes, nullptr);
  // An unshared part of input 1 would be numbered 2, so the 1 shows that with type code 18 the
  // parts count as alike although their kinds and their lengths, 3 and 6, differ.
  EXPECT_EQ(sequences(b.lists[1]), (std::vector<int32_t>{1}));
}

TEST_F(InputKeyPartsTest, NumericTextPartsTakeTheirComparer) {
  // No comparison is run here, so the weights' content is irrelevant; the test checks that this
  // array's address arrives as the comparer's parameter.
  static const uint8_t weights[256] = {};
  ContextCollation table{};
  table.table = weights;
  ContextCollation locale{};
  locale.table = weights;
  locale.localeFlag = 1;
  int own = 0;
  NumericTextWorkArea digits{};
  std::vector<Input> inputs(1);
  Input& in = inputs[0];
  in.add(6, 5, 1, 22, 16);  // edited numeric: the digit comparer with the table
  in.add(6, 5, 2, 22, 0);   // collated by a weight table
  // The type is reached by index after each add(), since a reference kept from before could dangle
  // once the vector grows.
  in.types[1].collation = &table;
  in.add(6, 5, 3, 20, 0);   // kind 20 with a table: the default comparer
  in.types[2].collation = &table;
  in.add(6, 5, 4, 18, 0);   // a locale collation counts as a routine: the default comparer
  in.types[3].collation = &locale;
  in.add(6, 5, 5, 18, 0);   // the type's own routine and parameter
  in.types[4].ownRoutine = reinterpret_cast<void*>(&vh_compare_collated);
  in.types[4].ownParameter = &own;
  in.add(6, 4, 6, 7, kTypeSignedInteger);  // any other code: by the data type
  Built b = build(inputs, &digits);
  std::vector<InputKeyPart*> p;
  for (InputKeyPart* part = b.lists[0]; part != nullptr; part = part->next) p.push_back(part);
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[0]->routine, reinterpret_cast<void*>(&vh_compare_edited_numeric));
  EXPECT_EQ(p[0]->parameter, &digits);
  // The direction goes with the type code in the parts checked: 1 for code 22, 2 for code 20 and 0
  // for code 18.
  EXPECT_EQ(p[0]->direction, 1);
  EXPECT_EQ(p[1]->routine, reinterpret_cast<void*>(&vh_compare_collated));
  EXPECT_EQ(p[1]->parameter, weights);
  EXPECT_EQ(p[2]->routine, reinterpret_cast<void*>(&vh_locale_compare_lengths));
  EXPECT_EQ(p[2]->direction, 2);
  EXPECT_EQ(p[3]->routine, reinterpret_cast<void*>(&vh_locale_compare_lengths));
  EXPECT_EQ(p[3]->direction, 0);
  EXPECT_EQ(p[4]->parameter, &own);
  EXPECT_EQ(p[5]->routine, reinterpret_cast<void*>(&vhcmpsi));
}

TEST_F(InputKeyPartsTest, NodesAfterTheFirstMarkerMoveToTheFront) {
  std::vector<Input> inputs(1);
  Input& in = inputs[0];
  in.add(6, 1, 10, 0);
  in.add(3, 2, 11, 0);  // input-number marker
  in.add(6, 3, 12, 0);
  in.add(6, 4, 13, 0);
  Built b = build(inputs);
  std::vector<int32_t> lengths;
  for (const InputKeyNode* n = b.heads[0]; n != nullptr; n = n->next) lengths.push_back(n->length);
  // With the marker second, the nodes after it (3, 4) come first, followed by the old front and
  // the marker itself (1, 2).
  EXPECT_EQ(lengths, (std::vector<int32_t>{3, 4, 1, 2}));
  // The caller's positions array is rotated in place along with the nodes, so each position still
  // belongs to its node: length 3 keeps position 12, length 1 keeps 10.
  EXPECT_EQ(in.positions, (std::vector<int16_t>{12, 13, 10, 11}));
  EXPECT_EQ(sequences(b.lists[0]), (std::vector<int32_t>{1, 2, 3})) << "the marker has no part";
}

}  // namespace TALVANE_UNITY_ID
