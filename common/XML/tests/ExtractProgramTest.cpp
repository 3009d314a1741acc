// The instruction record, the program builder and the extraction program generator: dumps,
// the orders example's program, and the instruction sequences of the content kinds.
#include "common/XML/XMLExtractInstructionGenerator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/XML/Element.h"
#include "common/XML/ElementAttribute.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/ExtractScriptBuilder.h"
#include "common/XML/XMLDocumentLayout.h"
#include "common/XML/XMLType.h"
#include "common/XML/tests/XmlTestSupport.h"

namespace TALVANE_UNITY_ID {

// The stream's buffer and size are settled once the stream is closed, so text is read after
// fclose. It is copied by its size before the malloc'ed buffer is freed.
std::string displayed(const ExtractScriptBuilder& builder) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  builder.display(stream);
  std::fclose(stream);
  std::string result(text, size);
  std::free(text);
  return result;
}

// A builder does not delete the instructions it made, since whoever takes the program over owns
// them. The tests keep the program themselves, so each frees it here. The list is emptied too, so
// that no freed pointers stay in the builder and a second call does nothing.
void deleteInstructions(ExtractScriptBuilder& builder) {
  for (ExtractInstruction* instruction : builder.getInstructions()) delete instruction;
  builder.getInstructions().clear();
}

// Element-tree pieces of the test layouts; types default to string.
Element* textElement(const char* name, int32_t type = kXmlTypeString) {
  auto* element = new Element(name, false, nullptr);
  element->setContentKind(kContentText);
  element->setType(new XMLType(type));
  return element;
}

Element* parent(const char* name, ElementChildren* children) {
  auto* element = new Element(name, false, nullptr);
  element->setContentKind(kContentElements);
  element->setChildren(children);
  return element;
}

// Wraps a single element as a content model of its own, the form in which sequences, choices and
// repetitions take their parts.
ElementChildren* one(Element* element) { return new ElementChildren(element); }

// Makes an attribute without a fixed value: the third argument is false and the fifth is empty.
// AttributesGetTheFormOfTheirDeclaration builds its fixed ones directly, with true and the value
// in those places.
ElementAttribute* attribute(const char* name, bool optional = false) {
  auto* made = new ElementAttribute(name, optional, false, "", "", false);
  made->setType(new XMLType(kXmlTypeString));
  return made;
}

// Selects the leaves below the field, as they are the ones that carry values. The argument of
// include is no on/off switch: a field that does not repeat is selected by include(false).
void includeAll(XMLDocumentField* field) {
  if (!field->hasChildren()) {
    field->include(field->isRepetitive());
    return;
  }
  for (int i = 0; i < field->getChildCount(); ++i) includeAll(field->getChild(i));
}

// A layout over the tree with every field selected, and the program it compiles to.
struct Compiled {
  // The order matters: the fields exist once the layout is built from the tree, the selection is
  // made on those fields, and the tree is refreshed from it before the program is generated. A
  // selection made after construction would not reach the program.
  Compiled(Element* root, bool positionedAtRoot, bool selectAll = true)
      : environment(false), layout(&environment, false) {
    layout.buildFromElementTree(root);
    if (selectAll) includeAll(&layout);
    layout.getElementTree()->refreshSelection();
    builder.reset(layout.createExtractionProgram(positionedAtRoot));
  }
  // Runs before the members are destroyed, so the builder still holds the list of instructions to
  // free; its unique_ptr then deletes the builder itself.
  ~Compiled() { deleteInstructions(*builder); }
  std::vector<int32_t> opcodes() const {
    std::vector<int32_t> result;
    for (const ExtractInstruction* i : builder->getInstructions()) result.push_back(i->opcode);
    return result;
  }
  // The index is not checked against the program's size, so callers must know the program has that
  // many instructions.
  const ExtractInstruction& at(size_t index) const { return *builder->getInstructions()[index]; }

  // Declared before the layout because the layout is constructed with its address; members are
  // destroyed in reverse order, so the environment also outlives the layout.
  xmltest::Environment environment;
  XMLDocumentLayoutImp layout;
  std::unique_ptr<ExtractScriptBuilder> builder;
};

// The root orders holds any number of order elements, each with an id attribute, a string customer
// and a decimal amount. This gives one loop, three values per record, and both a converted and an
// unconverted value.
Element* ordersLayout() {
  Element* order = parent("order", new ElementChildren(one(textElement("customer")),
                                                       one(textElement("amount", kXmlTypeDecimal)),
                                                       kGroupSequence));
  order->addAttribute(attribute("id"));
  return parent("orders", ElementChildren::makeZeroOrMore(one(order)));
}

TEST(ExtractProgram, InstructionsDumpByTheNameTable) {
  struct Case {
    int32_t opcode;
    int32_t operand;
    const char* text;
    int32_t index;
    const char* line;
  };
  const Case cases[] = {
      {XE_PUSH_EMPTY_STRINGS, 3, "", 7, "7:\tXE_PUSH_EMPTY_STRINGS 3 \n"},
      {XE_PUSH_NULL, -1, "", 2, "2:\tXE_???? \n"},
      {XE_PUSH_ATTRIBUTE_FIXED, -1, "id", 0, "0:\tXE_???? id\n"},
      {XE_SKIP_IF_NOT_EMPTY_ELEMENT, 0, "a", 1, "1:\tXE_???? 0 a\n"},
      {XE_RESET_RECORD_RELEASED_FLAG, -1, "", 9, "9:\tXE_RESET_RECORD_RELEASED_FLAG \n"},
      {XE_SKIP_IF_NOT_OPEN_TAG, -1, "", 3, "3:\tXE_SKIP_IF_NOT_OPEN_TAG \n"},
      {XW_WRITE_TAB, -1, "", 4, "4:\tXE_???? \n"},
      {XE_FIXED_VALUE, 2, "ab\0cd", 5, "5:\tXE_FIXED_VALUE 2 ab\n"},
  };
  for (const Case& c : cases) {
    ExtractInstruction instruction(c.opcode, c.operand, c.text, true, 0);
    char* text = nullptr;
    size_t size = 0;
    // The index is handed to dump as a mere label for the line; the instruction does not know its
    // own position in a program.
    std::FILE* stream = open_memstream(&text, &size);
    instruction.dump(stream, c.index);
    std::fclose(stream);
    EXPECT_EQ(std::string(text, size), c.line);
    std::free(text);
  }
  // A negative opcode must get the placeholder too, not be used as an index into the name table.
  EXPECT_STREQ(ExtractInstruction::getOpcodeName(-1), "XE_????");
  EXPECT_STREQ(ExtractInstruction::getOpcodeName(36), "XE_????");
}

// appendInstruction answers the position of the new instruction, which is what a later setOperand
// needs. appendReleaseRecord(false) adds nothing, so the size stays 1; with true the release lands
// at 1 and the next instruction at 2.
TEST(ExtractProgram, TheBuilderAppendsPatchesAndDisplays) {
  ExtractScriptBuilder builder;
  EXPECT_EQ(displayed(builder), "Displaying Extract Engine: size 0\n");
  EXPECT_EQ(builder.appendInstruction(XE_JUMP_TO, -1, "", true, 0), 0);
  builder.appendReleaseRecord(false);
  EXPECT_EQ(builder.size(), 1);
  builder.appendReleaseRecord(true);
  EXPECT_EQ(builder.appendInstruction(XE_NEXT_ITEM, -1, "", true, 0), 2);
  // A forward jump is appended before its target is known, with -1 as operand, and patched
  // afterwards. Here instruction 0 gets the target 2 and displays as XE_JUMP_TO 2.
  builder.setOperand(0, 2);
  EXPECT_EQ(displayed(builder),
            "Displaying Extract Engine: size 3\n0:\tXE_JUMP_TO 2 \n1:\tXE_RELEASE_RECORD \n"
            "2:\tXE_NEXT_ITEM \n");
  // The instructions outlive the builder once taken over.
  std::vector<ExtractInstruction*> taken = builder.getInstructions();
  { ExtractScriptBuilder other; }
  EXPECT_EQ(taken[1]->opcode, XE_RELEASE_RECORD);
  // Comes after the last look at taken, which holds copies of the same pointers and not
  // instructions of its own.
  deleteInstructions(builder);
}

// Reads as a trace of the control flow. The operand of a skip counts the instructions to pass
// over, while that of XE_JUMP_TO is an absolute position: the skip of 3 at 14 leads to 18, the
// start of an order, and the jump at 42 goes back to 18 for the next one. A root without any order
// still releases a record, at 7 when it is an empty element and at 16 when its end tag follows at
// once.
TEST(ExtractProgram, TheOrdersLayoutCompilesToItsFortyEightInstructions) {
  Compiled compiled(ordersLayout(), false);
  const char* const expected =
      "Displaying Extract Engine: size 48\n"
      "0:\tXE_LOCATE_LAYOUT_START 1 orders\n"
      "1:\tXE_ERROR_LOCATE_LAYOUT_START orders\n"
      "2:\tXE_RESET_LEVEL 0 \n"
      "3:\tXE_EXPECT_OPEN_TAG orders\n"
      "4:\tXE_EXPECT_NAME orders\n"
      "5:\tXE_???? 4 orders\n"
      "6:\tXE_COMPLETE_RECORD \n"
      "7:\tXE_RELEASE_RECORD \n"
      "8:\tXE_SKIP_ELEMENT orders\n"
      "9:\tXE_JUMP_TO 47 \n"
      "10:\tXE_NEXT_ITEM \n"
      "11:\tXE_SKIP_IF_CLOSE_TAG 3 \n"
      "12:\tXE_SKIP_IF_OPEN_TAG 1 \n"
      "13:\tXE_ERROR_END_TAG order\n"
      "14:\tXE_SKIP_IF_NAME_MATCH 3 order\n"
      "15:\tXE_COMPLETE_RECORD \n"
      "16:\tXE_RELEASE_RECORD \n"
      "17:\tXE_JUMP_TO 43 \n"
      "18:\tXE_EXPECT_OPEN_TAG order\n"
      "19:\tXE_EXPECT_NAME order\n"
      "20:\tXE_PUSH_ATTRIBUTE id\n"
      "21:\tXE_NEXT_ITEM \n"
      "22:\tXE_EXPECT_OPEN_TAG customer\n"
      "23:\tXE_EXPECT_NAME customer\n"
      "24:\tXE_???? customer\n"
      "25:\tXE_DEFAULT_VALUE 0 \n"
      "26:\tXE_NEXT_ITEM \n"
      "27:\tXE_EXPECT_OPEN_TAG amount\n"
      "28:\tXE_EXPECT_NAME amount\n"
      "29:\tXE_???? amount\n"
      "30:\tXE_DEFAULT_VALUE 0 \n"
      "31:\tXE_RELEASE_RECORD \n"
      "32:\tXE_NEXT_ITEM \n"
      "33:\tXE_SKIP_IF_CLOSE_TAG 1 \n"
      "34:\tXE_ERROR_END_TAG order\n"
      "35:\tXE_EXPECT_NAME order\n"
      "36:\tXE_NEXT_ITEM \n"
      "37:\tXE_SKIP_IF_CLOSE_TAG 5 \n"
      "38:\tXE_SKIP_IF_OPEN_TAG 1 \n"
      "39:\tXE_ERROR_END_TAG order\n"
      "40:\tXE_SKIP_IF_NOT_NAME_MATCH 2 order\n"
      "41:\tXE_RESET_LEVEL 0 \n"
      "42:\tXE_JUMP_TO 18 \n"
      "43:\tXE_SKIP_IF_CLOSE_TAG 1 \n"
      "44:\tXE_ERROR_END_TAG orders\n"
      "45:\tXE_EXPECT_NAME orders\n"
      "46:\tXE_NEXT_ITEM \n"
      "47:\tXE_END_OF_INPUT orders\n";
  EXPECT_EQ(displayed(*compiled.builder), expected);
  // Character values are converted, numbers are not; everything else carries convert 1.
  for (size_t i = 0; i < 48; ++i) {
    // Instruction 29 pushes amount, the decimal; the pushes of id at 20 and customer at 24 are
    // character values.
    EXPECT_EQ(compiled.at(i).convert, i == 29 ? 0 : 1) << i;
    EXPECT_EQ(compiled.at(i).writerValue, 0);
  }
  EXPECT_EQ(compiled.at(24).opcode, XE_PUSH_SIMPLE_CONTENT_DEFAULT);
  EXPECT_EQ(compiled.at(5).opcode, XE_SKIP_IF_NOT_EMPTY_ELEMENT);
}

// With the root as the release element there is no loop and no end tag test: the record is
// released right after its one value.
TEST(ExtractProgram, ARootWithTextAloneIsItsOwnReleaseElement) {
  for (bool positioned : {true, false}) {
    Compiled compiled(textElement("v"), positioned);
    std::vector<int32_t> expected = {XE_RESET_LEVEL, XE_EXPECT_OPEN_TAG, XE_EXPECT_NAME,
                                     XE_PUSH_SIMPLE_CONTENT_DEFAULT, XE_DEFAULT_VALUE,
                                     XE_RELEASE_RECORD, XE_NEXT_ITEM, XE_END_OF_INPUT};
    if (!positioned) {
      // Being positioned at the root saves just the two instructions that search for it; the rest
      // of the program is the same.
      expected.insert(expected.begin(), {XE_LOCATE_LAYOUT_START, XE_ERROR_LOCATE_LAYOUT_START});
    }
    EXPECT_EQ(compiled.opcodes(), expected) << positioned;
  }
}

// A default value wins over a fixed one, as the second case shows with dflt. An element with
// neither gets the default form with an empty text. Being nillable changes the push but not the
// value instruction after it.
TEST(ExtractProgram, SettingsChooseThePushAndItsValueInstruction) {
  struct Case {
    bool nillable;
    const char* defaultValue;  // null: none
    const char* fixedValue;
    int32_t push;
    int32_t valueOpcode;
    const char* value;
  };
  const Case cases[] = {
      {false, nullptr, nullptr, XE_PUSH_SIMPLE_CONTENT_DEFAULT, XE_DEFAULT_VALUE, ""},
      {false, "dflt", "fix", XE_PUSH_SIMPLE_CONTENT_DEFAULT, XE_DEFAULT_VALUE, "dflt"},
      {false, nullptr, "fix", XE_PUSH_SIMPLE_CONTENT_FIXED, XE_FIXED_VALUE, "fix"},
      {true, "d", nullptr, XE_PUSH_NILLABLE_SIMPLE_CONTENT_DEFAULT, XE_DEFAULT_VALUE, "d"},
      {true, nullptr, "f", XE_PUSH_NILLABLE_SIMPLE_CONTENT_FIXED, XE_FIXED_VALUE, "f"},
  };
  for (const Case& c : cases) {
    Element* value = textElement("v");
    value->setNillable(c.nillable);
    // A null leaves the setter uncalled, so the element has no such setting at all, which differs
    // from setting an empty text.
    if (c.defaultValue != nullptr) value->setDefaultValue(c.defaultValue);
    if (c.fixedValue != nullptr) value->setFixedValue(c.fixedValue);
    Compiled compiled(parent("r", one(value)), true);
    // RESET, EXPECT r, EXPECT NAME r, NEXT_ITEM, EXPECT v, EXPECT NAME v, push, value.
    EXPECT_EQ(compiled.at(6).opcode, c.push) << c.value;
    EXPECT_EQ(compiled.at(7).opcode, c.valueOpcode);
    EXPECT_EQ(compiled.at(7).text, c.value);
    // The operand is the length of the text in bytes, 4 for dflt and 0 when no value was declared.
    EXPECT_EQ(compiled.at(7).operand, static_cast<int32_t>(std::string(c.value).size()));
  }
}

// A required attribute without a fixed value is a push alone. The other three forms are pushes
// followed by a value instruction: an empty default for the optional b, the fixed texts for c and
// d. The record is released before XE_SKIP_ELEMENT passes over the content, which holds no values.
TEST(ExtractProgram, AttributesGetTheFormOfTheirDeclaration) {
  // Content ANY: the attributes are the element's only values.
  auto* root = new Element("r", false, nullptr);
  root->setContentKind(kContentAny);
  root->addAttribute(attribute("a"));
  root->addAttribute(attribute("b", true));
  auto* fixedRequired = new ElementAttribute("c", false, true, "", "F", false);
  fixedRequired->setType(new XMLType(kXmlTypeInteger));
  root->addAttribute(fixedRequired);
  auto* fixedOptional = new ElementAttribute("d", true, true, "", "G", false);
  fixedOptional->setType(new XMLType(kXmlTypeString));
  root->addAttribute(fixedOptional);
  Compiled compiled(root, true);
  const std::vector<int32_t> expected = {
      XE_RESET_LEVEL, XE_EXPECT_OPEN_TAG, XE_EXPECT_NAME, XE_PUSH_ATTRIBUTE,
      XE_PUSH_ATTRIBUTE_OPTIONAL_DEFAULT, XE_DEFAULT_VALUE, XE_PUSH_ATTRIBUTE_FIXED,
      XE_FIXED_VALUE, XE_PUSH_ATTRIBUTE_OPTIONAL_FIXED, XE_FIXED_VALUE, XE_RELEASE_RECORD,
      XE_SKIP_ELEMENT, XE_END_OF_INPUT};
  EXPECT_EQ(compiled.opcodes(), expected);
  EXPECT_EQ(compiled.at(5).operand, 0);
  EXPECT_EQ(compiled.at(6).convert, 0);  // c is an integer
  EXPECT_EQ(compiled.at(8).convert, 1);
}

// Two orders are at work: the name tests follow the declaration, z, a, M, while the guard before
// them names the smallest start name by byte value, M (0x4D) before a (0x61) and z (0x7A).
TEST(ExtractProgram, StartNamesAreTestedInAscendingByteOrder) {
  // A selected choice of z, a and M (declared in that order) inside the root.
  auto* choice = new ElementChildren(one(textElement("z")), one(textElement("a")), kGroupChoice);
  // Adds a third alternative to the choice made above, so that the first declared name and the
  // smallest one differ.
  choice = ElementChildren::combine(choice, one(textElement("M")), kGroupChoice);
  auto* root = parent("r", new ElementChildren(choice, one(textElement("last")), kGroupSequence));
  Compiled compiled(root, true);
  std::vector<std::string> names;
  for (const ExtractInstruction* i : compiled.builder->getInstructions()) {
    if (i->opcode == XE_SKIP_IF_NAME_MATCH) names.push_back(i->text);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"z", "a", "M"}));  // one test per alternative
  // The guard names the choice's first start name in byte order.
  EXPECT_EQ(compiled.at(6).opcode, XE_ERROR_END_TAG);
  EXPECT_EQ(compiled.at(6).text, "M");
}

TEST(ExtractProgram, AnUnselectedElementIsExpectedAndSkipped) {
  auto* root = parent("r", new ElementChildren(one(textElement("a")), one(textElement("b")),
                                               kGroupSequence));
  // Compiled generates its program in its constructor, which leaves no moment to select a single
  // field, so the same steps are done by hand here.
  xmltest::Environment environment(false);
  XMLDocumentLayoutImp layout(&environment, false);
  layout.buildFromElementTree(root);
  // Selects b, the second child, and leaves a unselected.
  layout.getChild(1)->include(false);
  root->refreshSelection();
  std::unique_ptr<ExtractScriptBuilder> builder(layout.createExtractionProgram(true));
  std::vector<int32_t> opcodes;
  for (const ExtractInstruction* i : builder->getInstructions()) opcodes.push_back(i->opcode);
  // No XE_NEXT_ITEM stands between the XE_SKIP_ELEMENT for a and the XE_EXPECT_OPEN_TAG for b,
  // because skipping an element already moves on to the item after it. A pushed value does need
  // one, as after the release.
  const std::vector<int32_t> expected = {
      XE_RESET_LEVEL, XE_EXPECT_OPEN_TAG, XE_EXPECT_NAME, XE_NEXT_ITEM, XE_EXPECT_OPEN_TAG,
      XE_EXPECT_NAME, XE_SKIP_ELEMENT, XE_EXPECT_OPEN_TAG, XE_EXPECT_NAME,
      XE_PUSH_SIMPLE_CONTENT_DEFAULT, XE_DEFAULT_VALUE, XE_RELEASE_RECORD, XE_NEXT_ITEM,
      XE_SKIP_IF_CLOSE_TAG, XE_ERROR_END_TAG, XE_EXPECT_NAME, XE_NEXT_ITEM, XE_END_OF_INPUT};
  EXPECT_EQ(opcodes, expected);
  deleteInstructions(*builder);
}

TEST(ExtractProgramDeathTest, ARepeatedChoiceWithoutTheReleaseElementIsAnInternalError) {
  // In this style the child process runs the test binary anew instead of going on from a fork,
  // which matters when other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // What repeats here is a choice, not a single element such as order in ordersLayout, and the
  // selected c lies outside the loop. The generator refuses such a layout with an internal error
  // instead of answering a program. The pattern is matched against the error output, so a changed
  // error number or module name fails this test.
  EXPECT_DEATH(
      {
        auto* choice =
            new ElementChildren(one(textElement("a")), one(textElement("b")), kGroupChoice);
        auto* loop = ElementChildren::makeZeroOrMore(choice);
        Compiled compiled(
            parent("r", new ElementChildren(loop, one(textElement("c")), kGroupSequence)), true);
      },
      "799 in XML/implementation/XMLExtractInstructionGenerator");
}

}  // namespace TALVANE_UNITY_ID
