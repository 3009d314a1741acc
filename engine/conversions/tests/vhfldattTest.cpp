// Field definitions' types, lengths and names, the comparison form of two operands, and the
// printed length of numeric edit masks.
#include <cstring>
#include <string>

#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/conversions/vhfldatt.h"

namespace {

// Checks what field definitions answer for type, length and name, which common form two operands
// are compared in, and how numeric edit masks are measured and checked. Two fixture helpers build
// the delimited fields and encoding descriptors; the other definitions and mask nodes are local
// objects linked by pointer, so they must outlive the calls that follow those links. The
// comparison tests read their results from a ComparisonForm that vhcmdtln fills.
class FieldAttributeTest : public DefinitionsTest {
 protected:
  static FieldDefinition* delimited(int32_t startField, int32_t startColumn, int32_t endField,
                                    int32_t endColumn) {
    // Allocation goes in two steps: the layout field first, then its position part, which is
    // reached through the new field and must exist before its delimited members are set.
    FieldDefinition* f = nullptr;
    vh_new_layout_field(&f);
    vh_new_delimited_position(&f->layout.positionPart);
    auto& d = f->layout.positionPart->delimited;
    d.startField = startField;
    d.startOffset = startColumn;
    d.endField = endField;
    d.endOffset = endColumn;
    d.dataType = 3;
    return f;
  }
  static FieldEncodingDescriptor* encoding(int32_t code) {
    auto* d = static_cast<FieldEncodingDescriptor*>(vhgtmef(sizeof(FieldEncodingDescriptor)));
    // Clearing the whole descriptor leaves every word but the code at zero, so only the code tells
    // one descriptor from another.
    std::memset(d, 0, sizeof *d);
    d->code = code;
    return d;
  }
};

TEST_F(FieldAttributeTest, DelimitedFieldsHaveTheirColumnWidthWithinOneField) {
  struct Case {
    int32_t startField, startColumn, endField, endColumn, length;
  } cases[] = {
      {2, 3, 2, 7, 5},   // columns 3 to 7 of the same field
      {2, 3, 3, 7, 0},   // spanning two fields
      {2, 0, 2, 4, 4},   // an unset start column counts as 1
      {2, 3, 2, 0, 0},   // no end column
  };
  // Both columns are inclusive, so 3 to 7 gives 7 - 3 + 1 = 5, and an unset start gives 4 - 1 + 1
  // = 4. A width that cannot be told from the columns is answered as 0.
  for (const auto& c : cases) {
    FieldDefinition* f = delimited(c.startField, c.startColumn, c.endField, c.endColumn);
    EXPECT_EQ(vhdfldln(f), c.length) << c.startColumn << "-" << c.endColumn;
    EXPECT_EQ(vhdflddt(f), 3);
  }
}

TEST_F(FieldAttributeTest, TypesByKindAndNamesThroughAliases) {
  FieldDefinition aggregate{};
  aggregate.kind = 0;
  aggregate.aggregate.dataType = 6;
  // Each pair is a resultFormatKind and the type expected. Only kinds 1 and 2 pass on the
  // aggregate's own type 6; 0 and 3 give 12 and 0 in spite of it.
  const int32_t forms[4][2] = {{0, 12}, {1, 6}, {2, 6}, {3, 0}};
  for (const auto& f : forms) {
    aggregate.aggregate.resultFormatKind = f[0];
    EXPECT_EQ(vhdflddt(&aggregate), f[1]) << f[0];
  }
  FieldDefinition control{};
  control.kind = 1;
  EXPECT_EQ(vhdflddt(&control), 12);
  FieldDefinition value{};
  value.kind = 3;
  value.value.dataType = 9;
  value.value.length = 4;
  value.name = CountedText{3, const_cast<char*>("QTY")};
  EXPECT_EQ(vhdflddt(&value), 9);
  EXPECT_EQ(vhdfldln(&value), 4);
  // The alias has no name of its own, so "QTY" can only come from following its pointer to the
  // value field.
  FieldDefinition alias{};
  alias.kind = 5;
  alias.aliased = &value;
  ASSERT_NE(vhdfldns_get_name(&alias), nullptr);
  EXPECT_EQ(std::string(vhdfldns_get_name(&alias)->data, 3), "QTY");
  EXPECT_EQ(vhdfldns_get_name(&control), nullptr);
}

TEST(ValueKinds, ZeroWinsElseTheLarger) {
  EXPECT_EQ(vh_combine_value_kind(0, 3), 0);
  EXPECT_EQ(vh_combine_value_kind(4, 0), 0);
  EXPECT_EQ(vh_combine_value_kind(1, 3), 3);
  EXPECT_EQ(vh_combine_value_kind(4, 2), 4);
}

TEST_F(FieldAttributeTest, NumericOperandsMeetInACommonType) {
  struct Case {
    int32_t t1, l1, s1, t2, l2, s2;
    // These two vary one at a time in the last two rows, and either one turns a pair of 4-byte
    // integers into text. The 11 positions hold the longest such value, -2147483648.
    uint32_t bits1, requests;
    int32_t type, length1, length2;
  } cases[] = {
      {9, 2, 0, 8, 2, 0, 0, 0, 8, 3, 3},    // unsigned and signed of 2 bytes: signed of 3
      {8, 4, 0, 9, 2, 0, 0, 0, 8, 4, 4},    // the longer is signed
      {9, 4, 0, 8, 2, 0, 0, 0, 8, 5, 5},    // the longer is unsigned: one byte more
      {9, 8, 0, 8, 8, 0, 0, 0, 8, 8, 8},    // no longer than 8
      {10, 4, 0, 11, 8, 0, 0, 0, 11, 8, 8}, // the longer float
      {8, 4, 0, 11, 8, 0, 0, 0, 11, 8, 8},  // integer with float: the float
      {22, 10, 0, 8, 4, 0, 0, 0, 11, 8, 8}, // scientific: doubles
      {8, 4, 0, 8, 4, 0, 2, 0, 16, 11, 11}, // a decimal operand: as text
      {8, 4, 0, 8, 4, 0, 0, 1, 16, 11, 11}, // text asked for
  };
  for (const auto& c : cases) {
    // A new form for each row keeps one row's answer from passing as the next one's.
    ComparisonForm form{};
    vhcmdtln(c.t1, nullptr, c.l1, c.s1, c.bits1, c.t2, nullptr, c.l2, c.s2, 0, 1, c.requests,
             &form);
    EXPECT_EQ(form.type, c.type) << c.t1 << "/" << c.l1 << " " << c.t2 << "/" << c.l2;
    EXPECT_EQ(form.firstLength, c.length1) << c.t1 << " " << c.t2;
    EXPECT_EQ(form.secondLength, c.length2) << c.t1 << " " << c.t2;
  }
}

TEST_F(FieldAttributeTest, CharacterOperandsShareTheChosenCharacterSet) {
  ComparisonForm form{};
  FieldEncodingDescriptor* utf8 = encoding(13);
  FieldEncodingDescriptor* ascii = encoding(1);
  vhcmdtln(0, utf8, 4, 0, 0, 0, ascii, 6, 0, 0, 1, 0, &form);
  EXPECT_EQ(form.type, 0);
  ASSERT_NE(form.characterSet, nullptr);
  EXPECT_EQ(static_cast<FieldEncodingDescriptor*>(form.characterSet)->code, 13);
  EXPECT_EQ(form.firstLength, 4);  // a Unicode side keeps both lengths
  // With no Unicode side the first operand's character set is chosen and both lengths rise to the
  // longer, so 4 and 6 become 6 and 6.
  vhcmdtln(0, ascii, 4, 0, 0, 0, encoding(2), 6, 0, 0, 1, 0, &form);
  EXPECT_EQ(static_cast<FieldEncodingDescriptor*>(form.characterSet)->code, 1);
  EXPECT_EQ(form.firstLength, 6);
  EXPECT_EQ(form.secondLength, 6);
}

TEST_F(FieldAttributeTest, MaskLengthsCountSignsCurrencyAndLiterals) {
  MaskNode point{9, 1, 0, nullptr, nullptr};
  MaskNode digits{2, 2, 0, nullptr, &point};
  MaskNode trailing{2, 2, 0, nullptr, nullptr};
  // The nodes form one chain, digits, point, trailing digits, which the sign, plus and literal
  // heads below all share.
  point.next = &trailing;
  MaskNode sign{5, 3, 0, nullptr, &digits};  // "CR" takes two positions
  // Two positions for the sign, two digits, the point and two more digits: 2 + 2 + 1 + 2 = 7.
  EXPECT_EQ(VHNumericMaskHelper::length(&sign, 8, 0), 7);
  MaskNode plus{5, 1, 0, nullptr, &digits};
  EXPECT_EQ(VHNumericMaskHelper::length(&plus, 7, 16), 6);
  EXPECT_EQ(VHNumericMaskHelper::length(&plus, 1, 0), 12);  // UTF-16: two bytes a position
  EXPECT_EQ(VHNumericMaskHelper::check(&plus), 1);
  MaskNode literal{1, 1, 0, "-", &digits};
  EXPECT_EQ(VHNumericMaskHelper::check(&literal), 0);
  MaskNode second{9, 1, 0, nullptr, nullptr};
  // This lengthens the shared tail, so the mask accepted above now fails. It has to come after the
  // other checks, since every head would see the second point.
  trailing.next = &second;
  EXPECT_EQ(VHNumericMaskHelper::check(&plus), 0);  // two decimal points
}

}  // namespace
