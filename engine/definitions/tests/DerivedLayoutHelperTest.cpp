// Enclosed-value copies, derived-layout binding and the values the engine makes itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/DerivedLayoutHelper.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/functions/VHFunctionNode.h"
#include "engine/functions/VHInternalFunctionNodes.h"

namespace {

// Hand-built records and definition nodes go through the helpers directly, and the results are
// checked by bytes, pointer identity and numeric kind codes. The enclosed-value tests hand one
// growable buffer from call to call and free it once at the end. The binding test reads the
// failure back as a message number, which needs the run mode set first. The remaining tests follow
// the pointers of engine-made values from the value to its node and on to the field or constant
// behind it.
class DerivedLayoutHelperTest : public InvocationTest {};

// The plain text of a copy.
std::string plain(const unsigned char* value, int32_t length) {
  // The length must be passed on: a value returned in place is followed by the rest of its record,
  // not by a zero byte.
  return std::string(reinterpret_cast<const char*>(value), static_cast<size_t>(length));
}

// One buffer and size serve all three calls. The value pointer may point into the buffer or into
// the record, so each result is checked before the next call can overwrite it.
TEST_F(DerivedLayoutHelperTest, EnclosedValuesLoseTheirDoubledCharacters) {
  // Records: a value between quotation marks at offset 2.
  const std::string doubled = "xx\"a\"\"b\"yy";
  const std::string plainValue = "xx\"ab\"yy";
  const unsigned char quote = '"';
  unsigned char* buffer = nullptr;
  int32_t size = 0;
  const unsigned char* value = nullptr;
  int32_t length = 0;

  // The descriptor holds the offsets of the opening and closing characters, the character's width
  // in bytes and whether doubled ones occur inside. Here the quotes are at 2 and 7, so bytes 3 to
  // 6 (a, two quotes, b) become three characters.
  EnclosureDescriptor withDouble{&quote, 2, 7, 1, 1};
  vh_copy_occurrences(&withDouble, reinterpret_cast<const unsigned char*>(doubled.data()),
                      static_cast<int32_t>(doubled.size()), &buffer, &size, &value, &length);
  EXPECT_EQ(plain(value, length), "a\"b");

  EnclosureDescriptor withoutDouble{&quote, 2, 5, 1, 0};
  const auto* record = reinterpret_cast<const unsigned char*>(plainValue.data());
  vh_copy_occurrences(&withoutDouble, record, static_cast<int32_t>(plainValue.size()), &buffer,
                      &size, &value, &length);
  // With nothing doubled no copy is made: the value starts one byte after the quote at offset 2,
  // so it lives only as long as the record.
  EXPECT_EQ(value, record + 3);  // in place
  EXPECT_EQ(plain(value, length), "ab");

  // A two-byte enclosing character (units of two bytes, as in UTF-16 text).
  const std::string wide = "<<ab<<<<cd<<";
  const unsigned char pair[] = {'<', '<'};
  // Offsets and width count bytes: the closing pair starts at 10, the content is bytes 2 to 9, and
  // its four middle bytes shrink to one pair.
  EnclosureDescriptor multibyte{pair, 0, 10, 2, 1};
  vh_copy_occurrences(&multibyte, reinterpret_cast<const unsigned char*>(wide.data()),
                      static_cast<int32_t>(wide.size()), &buffer, &size, &value, &length);
  EXPECT_EQ(plain(value, length), "ab<<cd");
  // The buffer belongs to the caller. It is freed through a separate void pointer because vhfrmef
  // takes the address of one.
  if (buffer != nullptr) {
    void* held = buffer;
    vhfrmef(&held);
  }
}

// The window is applied to the value as it reads without its enclosure, not to the raw record
// bytes.
TEST_F(DerivedLayoutHelperTest, SubstringWindowsOfEnclosedValues) {
  const unsigned char quote = '"';
  unsigned char* buffer = nullptr;
  int32_t size = 0;
  const unsigned char* value = nullptr;
  int32_t length = 0;
  const std::string doubled = "\"x\"\"yz\"";
  EnclosureDescriptor d{&quote, 0, 6, 1, 1};
  // Start 1 and length 2 count after the doubled quote is reduced: the content reads x, quote, y,
  // z, so the window holds the quote and y. Counted on raw bytes it would give two quotes.
  vh_copy_enclosed_substring(&d, 1, 0, 2, 0, reinterpret_cast<const unsigned char*>(doubled.data()),
                             &buffer, &size, &value, &length);
  EXPECT_EQ(plain(value, length), "\"y");

  const std::string blanks = "\"  ab\"";
  EnclosureDescriptor b{&quote, 0, 5, 1, 0};
  // Length -1 takes the value to its end, and the 1 before it drops the leading blanks, leaving
  // two of the four characters.
  vh_copy_enclosed_substring(&b, 0, 1, -1, 0, reinterpret_cast<const unsigned char*>(blanks.data()),
                             &buffer, &size, &value, &length);
  EXPECT_EQ(plain(value, length), "ab");
  if (buffer != nullptr) {
    void* held = buffer;
    vhfrmef(&held);
  }
}

TEST_F(DerivedLayoutHelperTest, AddressOutputAndOrganisations) {
  TaskDefinition task{};
  EXPECT_EQ(vh_any_address_output(nullptr), 0);
  EXPECT_EQ(vh_any_address_output(&task), 0);
  OutputEntry first{}, second{}, third{};
  int32_t addrout = 1;
  first.next = &second;
  second.next = &third;
  // Only the last of three entries asks for address output, so a search that stopped at the head
  // would answer 0.
  third.addressOutput = &addrout;
  task.outputList.head = &first;
  EXPECT_EQ(vh_any_address_output(&task), 1);
  EXPECT_EQ(vh_new_layout_organisation(3, nullptr)->organisationKind, 3);
}

// Both failures return null, so the message number is what tells them apart: 475 for a name
// defined twice, 2344 for one not defined.
TEST_F(DerivedLayoutHelperTest, BindingANameDefinedTwiceOrNeverIsRefused) {
  TaskDefinition task{};
  DynamicLayoutDefinition one{}, two{};
  one.name = CountedText{3, const_cast<char*>("lay")};
  // Both definitions share the name, so the lookup cannot settle on one of them.
  two.name = one.name;
  one.next = &two;
  task.derivedLayouts = &one;
  ReformatSpec* item = vh_new_reformat_spec();
  NameReference* name = nullptr;
  vhsymref_new(&name, 3, "lay");
  item->layout = name;
  vhperr_set_message_mode(1);
  vhctx_set_run_mode(4, 2);  // outside the call interface: reported, not raised
  EXPECT_EQ(vh_bind_derived_layout(&task, nullptr, 0, nullptr, item, nullptr), nullptr);
  EXPECT_EQ(vhrc_message_number(), 475);
  vhsymref_new(&name, 5, "other");
  item->layout = name;
  EXPECT_EQ(vh_bind_derived_layout(&task, nullptr, 0, nullptr, item, nullptr), nullptr);
  EXPECT_EQ(vhrc_message_number(), 2344);
}

TEST_F(DerivedLayoutHelperTest, ValuesMadeByTheEngine) {
  ConditionOperand* blank = nullptr;
  ValueSpec* value = vh_make_blank_constant(1, &blank);
  EXPECT_EQ(value->valueKind, 1);
  // For text, word 0 holds the address of the bytes and word 1 their count.
  EXPECT_EQ(blank->valueWords[1], 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(blank->valueWords[0]), 1), " ");

  ValueSpec* field = vh_make_blank_value_field(0);
  ASSERT_EQ(field->valueKind, 0);
  // A value of kind 0 is a reference: its node's target leads to the field definition.
  const auto* node = static_cast<const ValueNode*>(field->node);
  EXPECT_EQ(node->referenceKind, 1);
  EXPECT_EQ(static_cast<const FieldDefinition*>(node->target)->kind, 3);

  ValueSpec* minusOne = vh_make_double_constant(-1.0);
  const auto* constant = static_cast<const ConditionOperand*>(minusOne->node);
  EXPECT_EQ(constant->constantKind, 6);
  EXPECT_EQ(constant->valueWords[0], 11u);
  // For a double, word 2 holds the address of the number, not its bits.
  EXPECT_EQ(*reinterpret_cast<const double*>(constant->valueWords[2]), -1.0);
  EXPECT_EQ(valuespec_new_function()->valueKind, 8);
  const FieldDefinition* null = valuefield_new_null();
  EXPECT_EQ(null->kind, 3);
  EXPECT_EQ(null->value.value->valueKind, 8);

  // Enclosing wraps the value into a field over an enclose function that takes it as argument.
  ValueSpec* cursor = vh_make_bit_text_constant("101", 2, nullptr);
  // Kept because the call below replaces cursor with the new wrapper; the last check needs the old
  // value to show that it became the function's argument.
  ValueSpec* original = cursor;
  TextListNode pair{};
  pair.text = "\"";
  pair.length = 1;
  pair.encoding = 8;
  vhvaluenode_make_function_field(1, &pair, nullptr, nullptr, &cursor);
  ASSERT_EQ(cursor->valueKind, 0);
  const auto* wrapper = static_cast<const FieldDefinition*>(
      static_cast<const ValueNode*>(cursor->node)->target);
  ASSERT_EQ(wrapper->value.value->valueKind, 9);
  const auto* function = static_cast<const VHFunctionNode*>(wrapper->value.value->node);
  EXPECT_EQ(function->internalKind, kInternalEncloseValue);
  EXPECT_EQ(static_cast<const VHEncloseValueFunctionNode*>(function)->getOpeningCharacter()[0],
            '"');
  ASSERT_EQ(function->getArgumentCount(), 1);
  EXPECT_EQ(function->getArgument(0), original);

  TaskDefinition task{};
  FieldDefinition* layoutField = nullptr;
  vh_new_layout_field(&layoutField);
  // The new field is put in the task's list, and its value refers to the layout field instead of
  // copying it.
  FieldDefinition* named = vh_new_named_value_field(layoutField, &task);
  EXPECT_EQ(task.valueFields, named);
  EXPECT_EQ(static_cast<const ValueNode*>(named->value.value->node)->target, layoutField);
}

using DerivedLayoutHelperDeathTest = DerivedLayoutHelperTest;

// An enclosing text of length 1 is accepted above; length 2 ends the process with a message naming
// the helper. EXPECT_DEATH runs the call in a child process, so the other tests go on.
TEST_F(DerivedLayoutHelperDeathTest, AnEnclosingPairOfTwoCharactersStopsTheProcess) {
  ValueSpec* cursor = valuespec_new_function();
  TextListNode pair{};
  pair.text = "ab";
  pair.length = 2;
  EXPECT_DEATH(vhvaluenode_make_function_field(1, &pair, nullptr, nullptr, &cursor),
               "VHValueNodeHelper");
}

}  // namespace
