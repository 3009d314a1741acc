// Collating-sequence names of fields and the setters of value attributes.
#include <cstring>
#include <string>

#include "engine/language/vhsymref.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhcvtyln.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhfsqs.h"
#include "engine/conversions/vhopcls.h"

using CollatingNames = DefinitionsTest;

// Names and written specifications are turned into collating sequences, which come back through
// three outputs: a number, a sequence pointer and a kind. The later tests run the setters for
// type, length and format kind on a ValueAttributes record and check which earlier values survive.
// Several of them call setters repeatedly on the same record, so the order of the calls is part of
// what is tested. The last test depends on conversionSettings in the shared context, which it sets
// for each row and clears at the end.
TEST_F(CollatingNames, StandardNamesInAnyCaseAndOtherNamesStayReferences) {
  struct Case {
    const char* name;
    // The number alone does not identify the result: it is 0 both for the locale's sequence and
    // for a name left as a reference. The pointer and the kind tell these apart.
    int32_t number;
    bool descriptor;   // the locale's sequence
    bool reference;    // an alternate sequence to resolve later
  };
  // "ASCI" is one letter short and "Folded_ASCIIX" one letter too long. Both stay references, so a
  // standard name has to match over its full length and not just at the start.
  const Case cases[] = {
      {"ebcdic", 2, false, false},        {"ASCII", 1, false, false},
      {"folded_ascii", 3, false, false},  {"Folded_EBCDIC", 4, false, false},
      {"MULTINATIONAL", 5, false, false}, {"locale", 0, true, false},
      {"Folded_ASCIIX", 0, false, true},  {"ASCI", 0, false, true},
      {"MYSEQ", 0, false, true},
  };
  for (const Case& c : cases) {
    NameReference* reference = nullptr;
    vhsymref_new(&reference, static_cast<int64_t>(std::strlen(c.name)), c.name);
    // The outputs start with values that no row expects, so an output the call leaves unwritten
    // shows up as a failure.
    int32_t number = -1;
    void* sequence = reinterpret_cast<void*>(0x1);
    int32_t kind = -1;
    vhfsqssg(&number, &sequence, &kind, reference);
    EXPECT_EQ(number, c.number) << c.name;
    if (c.descriptor) {
      ASSERT_NE(sequence, nullptr) << c.name;
      EXPECT_EQ(static_cast<CollatingSequenceDescriptor*>(sequence)->sequenceKind, 4) << c.name;
      EXPECT_EQ(kind, 1) << c.name;
    } else {
      // For an alternate name the caller's own reference comes back, not a copy; for a standard
      // name the pointer is cleared. The kind is 2 in both cases and 1 for the locale alone.
      EXPECT_EQ(sequence, c.reference ? reference : nullptr) << c.name;
      EXPECT_EQ(kind, 2) << c.name;
    }
  }
}

TEST_F(CollatingNames, AResolvedReferenceIsReturnedAsItIs) {
  NameReference* reference = nullptr;
  vhsymref_new(&reference, 5, "ASCII");
  // With this state the name is no longer looked up. "ASCII" would give number 1 as in the table
  // above, but here the number is 0 and the reference itself comes back.
  reference->state = 1;
  int32_t number = -1;
  void* sequence = nullptr;
  int32_t kind = -1;
  vhfsqssg(&number, &sequence, &kind, reference);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(sequence, reference);
}

TEST_F(CollatingNames, WhatAFieldSpecificationWrote) {
  int32_t number = 0;
  NameReference* reference = nullptr;
  int32_t kind = 0;
  // The result tells whether the specification named a sequence. A written word becomes a new
  // reference, whose text is compared by its length rather than up to a zero byte.
  EXPECT_EQ(vhfsqspr(&number, &reference, &kind, kSequenceWrittenWord, 0, 5, "MYSEQ"), 1);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(std::string(reference->text, static_cast<size_t>(reference->length)), "MYSEQ");
  EXPECT_EQ(kind, 2);

  number = 0;
  EXPECT_EQ(vhfsqspr(&number, &reference, &kind, kSequenceWrittenNumber, 3, 0, nullptr), 1);
  EXPECT_EQ(number, 3);
  number = 0;
  // A written number 0 counts as no sequence, just like a specification with nothing written, so
  // both calls give 0 and leave the number at 0.
  EXPECT_EQ(vhfsqspr(&number, &reference, &kind, kSequenceWrittenNumber, 0, 0, nullptr), 0);
  EXPECT_EQ(vhfsqspr(&number, &reference, &kind, kSequenceWrittenNothing, 0, 0, nullptr), 0);
  EXPECT_EQ(number, 0);
}

// Taking an item moves the list head on and clears the item's next link, so the caller holds a
// single item and not the rest of the chain. An empty list gives null, which lets a loop end on
// it.
TEST_F(CollatingNames, TheFirstItemIsTakenOffTheList) {
  SequenceItem *first = nullptr, *second = nullptr;
  vh_new_sequence_item(&first);
  vh_new_sequence_item(&second);
  first->next = second;
  SequenceItem* list = first;
  EXPECT_EQ(vh_sequence_items_take_first(&list), first);
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(list, second);
  EXPECT_EQ(vh_sequence_items_take_first(&list), second);
  EXPECT_EQ(vh_sequence_items_take_first(&list), nullptr);
}

// Gives the setter tests a common starting point, so a field that a test does not mention has its
// initial value and nothing left from an earlier step.
class AttributeSetters : public DefinitionsTest {
 protected:
  // The local record has no defined content until vh_init_field_attributes fills it; it is then
  // returned by value, so changes to one copy do not reach another.
  ValueAttributes fresh() {
    ValueAttributes attributes;
    vh_init_field_attributes(&attributes);
    return attributes;
  }
};

TEST_F(AttributeSetters, IntegerLiteralsOfUndefinedTypeGetTheirDigitCount) {
  struct Case {
    uint32_t literalType;
    int32_t value;
    uint32_t type;
    int32_t length;
  };
  // Literal type 14 becomes type 2, which needs a byte for the sign: 123 takes 3 + 1 = 4 and
  // 1000000 takes 7 + 1 = 8. Type 13 becomes type 1 without a sign, so 123 takes 3. Zero still
  // counts as one digit.
  const Case cases[] = {{14, 123, 2, 4}, {13, 123, 1, 3}, {13, 0, 1, 1}, {14, 1000000, 2, 8}};
  for (const Case& c : cases) {
    ValueAttributes attributes = fresh();
    attributes.dataType = c.literalType;
    // The constant is marked as an integer, as the digit count is taken from its value.
    attributes.constant.constantKind = 8;
    attributes.constant.integer = c.value;
    vhfscdty(12, nullptr, &attributes);
    EXPECT_EQ(attributes.dataType, c.type) << c.value;
    EXPECT_EQ(attributes.length, c.length) << c.value;
  }
  ValueAttributes character = fresh();
  // Passing the undefined type 12 does not overwrite a type already known: character data stays
  // type 0.
  character.dataType = 0;
  vhfscdty(12, nullptr, &character);
  EXPECT_EQ(character.dataType, 0u);
}

TEST_F(AttributeSetters, ADefinedTypeStoresTheGivenFormatOrDropsOneThatNeedsConversion) {
  // The first word names the character set with the same numbers as the standard sequences above,
  // 2 for EBCDIC and 1 for ASCII. The checks compare addresses, so a kept format must be the very
  // same record.
  int32_t ebcdic[4] = {2, 0, 0, 0};
  int32_t ascii[4] = {1, 0, 0, 0};
  ValueAttributes attributes = fresh();
  // Set beforehand so that storing a format can be seen to clear it again.
  attributes.hasProcessingFormat = 1;
  vhfscdty(0, ebcdic, &attributes);
  EXPECT_EQ(attributes.format, ebcdic);
  EXPECT_EQ(attributes.dataType, 0u);
  EXPECT_EQ(attributes.hasProcessingFormat, 0u);

  // Character to packed decimal: the EBCDIC format no longer applies.
  vhfscdty(6, nullptr, &attributes);
  EXPECT_EQ(attributes.format, nullptr);

  // A format that needs no conversion stays.
  attributes = fresh();
  // Each of the remaining steps starts from a new record and passes a null format. A null argument
  // therefore does not by itself clear the format; the old type, the new type and the stored
  // format decide.
  attributes.dataType = 0;
  attributes.format = ascii;
  vhfscdty(8, nullptr, &attributes);
  EXPECT_EQ(attributes.format, ascii);

  // A numeric text type keeps its encoding when the new type cannot carry one.
  attributes = fresh();
  attributes.dataType = 1;
  attributes.format = ebcdic;
  vhfscdty(8, nullptr, &attributes);
  EXPECT_EQ(attributes.format, ebcdic);

  // A large object keeps its holder.
  attributes = fresh();
  attributes.dataType = 0;
  attributes.format = ebcdic;
  vhfscdty(21, nullptr, &attributes);
  EXPECT_EQ(attributes.format, ebcdic);
}

TEST_F(AttributeSetters, LengthAndPrecision) {
  ValueAttributes attributes = fresh();
  attributes.digits = 7;
  attributes.nullable = 1;
  // The arguments after the type are length, digits and decimals, with -1 for no precision. For
  // packed decimal the earlier 7 digits are overwritten by -1 and the nullable flag is cleared.
  vhfsclpr(6, 4, -1, -1, &attributes);
  EXPECT_EQ(attributes.length, 4);
  EXPECT_EQ(attributes.digits, -1);
  EXPECT_EQ(attributes.occurrence, 1u);
  EXPECT_EQ(attributes.nullable, 0u);

  attributes = fresh();
  attributes.digits = 5;
  attributes.decimals = 2;
  // The same -1 leaves the 5 digits in place for type 16. Without them the layout of an edited
  // value could not be worked out.
  vhfsclpr(16, 0, -1, -1, &attributes);
  EXPECT_EQ(attributes.digits, 5);  // edited numerics keep their precision
  EXPECT_EQ(attributes.occurrence, 2u);

  attributes = fresh();
  vhfsclpr(1, 9, 9, 2, &attributes);
  EXPECT_EQ(attributes.digits, 9);
  EXPECT_EQ(attributes.decimals, 2);

  // Undefined type: precision given, a set length recomputed by the edited-numeric rule.
  attributes = fresh();
  // A length other than 0 is needed beforehand, as the rule applies to a length already set. The 3
  // is replaced even though the call passes 0.
  attributes.length = 3;
  vhfsclpr(12, 0, 9, 2, &attributes);
  EXPECT_EQ(attributes.digits, 9);
  EXPECT_EQ(attributes.length, vh_edited_numeric_length(7, 2));
  // 9 digits with 2 decimals leave 7 integer digits, and the sum is 13. Writing it out pins the
  // rule itself; the line before would still pass if vh_edited_numeric_length changed.
  EXPECT_EQ(attributes.length, 7 + 2 + 2 + 1 + 1);
}

// Format kind 0 does not replace a kind already stored for packed decimal, but it does for
// character data. The last call works on the 3 left by the first, which is why no new record is
// made.
TEST_F(AttributeSetters, FormatKindIsKeptForDecimalAndIntegerTypes) {
  ValueAttributes attributes = fresh();
  attributes.dataType = 6;
  vh_set_format_kind(3, &attributes);
  EXPECT_EQ(attributes.layoutAttribute, 3u);
  vh_set_format_kind(0, &attributes);
  EXPECT_EQ(attributes.layoutAttribute, 3u);
  attributes.dataType = 0;
  vh_set_format_kind(0, &attributes);
  EXPECT_EQ(attributes.layoutAttribute, 0u);
}

TEST_F(AttributeSetters, TypeLengthLimits) {
  struct Case {
    int32_t type;
    int32_t length;
    bool settings;
    int result;
    int32_t after;
  };
  // A result of 42 accepts the length and 113 refuses it; packed decimal without a length gives
  // 255. Length 0 is filled in for the floats, 4 for type 10 and 8 for type 11, and the other rows
  // leave the length as it was. Settings raise some limits, such as 16 to 17 for type 6 and 31 to
  // 256 for type 1, but not the 32 refused for type 18.
  const Case cases[] = {
      {0, 0, false, 42, 0},        {10, 0, false, 42, 4},      {11, 0, false, 42, 8},
      {6, 0, false, 255, 0},       {6, 16, false, 42, 16},     {6, 17, false, 113, 17},
      {6, 17, true, 42, 17},       {2, 1, false, 113, 1},      {2, 32, false, 42, 32},
      {1, 31, false, 42, 31},      {1, 32, false, 113, 32},    {1, 256, true, 42, 256},
      {18, 32, true, 113, 32},     {10, 8, false, 113, 8},     {10, 16, true, 42, 16},
      {10, 1, true, 113, 1},       {8, 9, false, 113, 9},      {21, 255, false, 42, 255},
      {21, 256, false, 113, 256},  {0, 65536, false, 113, 65536}, {20, 1, false, 113, 1},
      {10, 17, true, 113, 17},
      // Floats have only the lengths of their forms.
      {10, 4, false, 42, 4},       {10, 2, false, 113, 2},     {10, 3, false, 113, 3},
      {10, 2, true, 113, 2},       {10, 8, true, 42, 8},       {10, 12, true, 113, 12},
      {11, 8, false, 42, 8},       {11, 3, false, 113, 3},     {11, 7, false, 113, 7},
  };
  int settings = 0;
  for (const Case& c : cases) {
    // Set anew for each row, so a row without settings does not inherit the pointer from the row
    // before.
    vhctx()->conversionSettings = c.settings ? &settings : nullptr;
    // The check may write a default length through its pointer, so it gets a copy and the table
    // row stays unchanged.
    int32_t length = c.length;
    EXPECT_EQ(vh_check_type_length(c.type, &length), c.result) << c.type << "/" << c.length;
    EXPECT_EQ(length, c.after) << c.type << "/" << c.length;
  }
  // The pointer refers to a local variable of this test, so it must not stay in the shared context
  // after the test returns.
  vhctx()->conversionSettings = nullptr;
}
