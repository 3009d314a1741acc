// Field properties and positions, delimiter options, alternate processing formats.
#include "engine/fields/FieldProperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/fields/AlternateFormat.h"
#include "engine/fields/DelimiterOptions.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/fields/FieldResolution.h"

namespace TALVANE_UNITY_ID {

// Checks the arithmetic that turns a field's position into an extent, the choice of a separator
// along a chain of inputs, and the replacement of value fields by copies processed in an alternate
// format. The position tests build fields on the stack with a definition that points into its own
// object, so a copied one must be pointed at its own part again. One fixture links two input files
// into a chain, and another names the task in the invocation's record before fields are
// substituted. The tests call the engine functions directly and read the results back from the
// records those functions fill or change.
struct LayoutField {
  PositionPart part{};
  FieldDefinition field{};
  LayoutField() {
    field.kind = 2;
    // The pointer leads into this same object, and a plain copy of the struct would still lead to
    // the part of the one it was copied from.
    field.layout.positionPart = &part;
    part.level = 1;
  }
};

// A delimited field s:a - e:b (0 for positions not given), skip flags 2 (not NOBLANK).
LayoutField delimited(int32_t start, int32_t startOffset, int32_t end, int32_t endOffset) {
  LayoutField f;
  // The subKind tells which member of the part holds the position; 2 goes with the delimited one
  // filled here, 1 with the positional one and 0 with the bit one.
  f.part.subKind = 2;
  f.part.delimited.startField = start;
  f.part.delimited.startOffset = startOffset;
  f.part.delimited.startNoBlank = 2;
  f.part.delimited.endField = end;
  f.part.delimited.endOffset = endOffset;
  f.part.delimited.endNoBlank = 2;
  return f;
}

// Bits are numbered 1 to 8 within a byte, so bit 8 of byte 3 moved by 3 gives 11, which is bit 3
// of byte 4.
TEST(FieldPositions, ABitFieldShiftedCarriesWholeBytes) {
  LayoutField f;
  f.part.subKind = 0;
  f.part.bit.bytePosition = 3;
  f.part.bit.bitLocation = 8;
  field_shift_bit(&f.field, 3);
  EXPECT_EQ(f.part.bit.bytePosition, 4);
  EXPECT_EQ(f.part.bit.bitLocation, 3);
  // Bit 3 less 2 is bit 1, still inside byte 4, so nothing is borrowed from the byte position.
  field_shift_bit(&f.field, -2);
  EXPECT_EQ(f.part.bit.bytePosition, 4);
  EXPECT_EQ(f.part.bit.bitLocation, 1);
}

TEST(FieldPositions, ExtentsOfDelimitedFields) {
  struct Case {
    const char* name;
    LayoutField field;
    int32_t extent;
    int32_t length;
    int32_t spanned;
  };
  // Both ends count: positions 3-5 make a length of 5 - 3 + 1 = 3 and fields 2-4 a span of 3. A
  // start position of 0 stands for the first, which is why "up to position 5" has length 5. The
  // extent is a piece only when start and end name the same field, and it runs to the record's end
  // when no end field is given.
  const Case cases[] = {
      {"field 2 positions 3-5: a piece of one field", delimited(2, 3, 2, 5), kExtentPieceOfField,
       3, 1},
      {"field 2 up to position 5", delimited(2, 0, 2, 5), kExtentPieceOfField, 5, 1},
      {"fields 2-4", delimited(2, 0, 4, 0), kExtentFieldSpan, 0, 3},
      // An end position does not make the span a field longer.
      {"fields 2-4 up to position 2 of field 4", delimited(2, 0, 4, 2), kExtentFieldSpan, 0, 3},
      {"field 2 to the record's end", delimited(2, 0, 0, 0), kExtentToRecordEnd, 0, 0},
  };
  for (const Case& c : cases) {
    LayoutField f = c.field;
    // The copy out of the table still holds the pointer of another object, so it is set to this
    // copy's own part before the engine reads the position through it.
    f.field.layout.positionPart = &f.part;
    FieldProperties p;
    fieldproperties_from_field(&f.field, &p);
    EXPECT_EQ(p.present, 1) << c.name;
    EXPECT_EQ(p.extentKind, c.extent) << c.name;
    // Length and span are each compared only for the extent they belong to; the table's entries
    // for the other extents are not looked at.
    if (c.extent == kExtentPieceOfField) EXPECT_EQ(p.length, c.length) << c.name;
    if (c.extent == kExtentFieldSpan) EXPECT_EQ(p.fieldsSpanned, c.spanned) << c.name;
    // Offsets count from 0, so a field without an indicator needs a value outside that range, and
    // -1 is it.
    EXPECT_EQ(p.indicatorOffset, -1) << c.name;
    // Only a fixed piece of one field has its length before the record is seen.
    EXPECT_EQ(fieldproperties_length_open(&p), c.extent != kExtentPieceOfField) << c.name;
  }
  // The length stays 0 from the initialization, which makes the field open. Start position 11,
  // counted from 1, becomes offset 10, counted from 0.
  LayoutField open;
  open.part.subKind = 1;
  open.part.positional.startPosition = 11;
  FieldProperties p;
  fieldproperties_from_field(&open.field, &p);
  EXPECT_EQ(p.extentKind, kExtentOpenPositional);
  EXPECT_EQ(p.offset, 10);
  EXPECT_TRUE(fieldproperties_length_open(&p));
}

TEST(FieldPositions, RepeatsFoldIntoTheLengthAndBack) {
  LayoutField f;
  f.part.subKind = 1;
  f.part.positional.startPosition = 1;
  f.part.positional.length = 4;
  f.part.positional.occurrenceCount = 3;
  EXPECT_TRUE(field_is_array(&f.field));
  // Folding turns 3 occurrences of 4 bytes into one field of 12, which no longer answers as an
  // array. The count has to survive the fold, because reapplying it must bring back 4 and 3.
  field_fold_repeats(&f.field);
  EXPECT_EQ(f.part.positional.length, 12);
  EXPECT_FALSE(field_is_array(&f.field));
  EXPECT_TRUE(field_has_folded_repeats(&f.field));
  field_reapply_repeats(&f.field);
  EXPECT_EQ(f.part.positional.length, 4);
  EXPECT_EQ(f.part.positional.occurrenceCount, 3);
}

// Types held as characters pass, and so does the null type, while binary, packed and bit types do
// not. Passing here says nothing about a single mask: type 0 passes the first question and fails
// type_class_matches with mask 1.
TEST(FieldPositions, TypeClasses) {
  EXPECT_TRUE(type_class_matches_any(0));    // character
  EXPECT_TRUE(type_class_matches_any(16));   // edited numeric
  EXPECT_TRUE(type_class_matches_any(20));   // the null type
  EXPECT_FALSE(type_class_matches_any(9));   // a binary integer
  EXPECT_FALSE(type_class_matches_any(6));   // packed decimal
  EXPECT_FALSE(type_class_matches_any(19));  // bits
  EXPECT_FALSE(type_class_matches(0, 1));    // character under the numeric mask
}

// The entries point at each other and at the separator, so all of them are members that live as
// long as the test. Tests change the modes in place; gtest builds a new fixture for each test, so
// no change reaches the next one.
class DelimiterOptionsTest : public DefinitionsTest {
 protected:
  // A chain of two files: the first without options, the second separated by a semicolon.
  void SetUp() override {
    DefinitionsTest::SetUp();
    first_.next = &second_;
    second_.separatorMode = 1;
    second_.fieldSeparator = &semicolon_;
  }
  SeparatorText semicolon_{1, ";", 1, 8};
  InputEntry first_{};
  InputEntry second_{};
};

TEST_F(DelimiterOptionsTest, JoinLegsThatDifferGetTheNulSeparator) {
  const ChainDelimiterOptions comma{kOptionsExplicit, ",", 1, 8};
  const ChainDelimiterOptions semicolon{kOptionsExplicit, ";", 1, 8};
  ChainDelimiterOptions legs[2] = {comma, semicolon};
  ChainDelimiterOptions joined{};
  // A join has one set of options for all its legs. Comma against semicolon cannot be expressed by
  // either, so the result is marked as differing; two legs with a comma keep the comma as explicit
  // options.
  vhdelimiteroptions_of_join(legs, 2, &joined);
  EXPECT_EQ(joined.kind, kOptionsLegsDiffer);
  // The replacement is a real separator of one byte whose value is NUL, not an empty text, so its
  // length must be 1.
  ASSERT_EQ(joined.length, 1);
  EXPECT_EQ(joined.bytes[0], '\0');
  legs[1] = comma;
  vhdelimiteroptions_of_join(legs, 2, &joined);
  EXPECT_EQ(joined.kind, kOptionsExplicit);
  EXPECT_EQ(joined.bytes[0], ',');
}

TEST_F(DelimiterOptionsTest, TheFirstFileThatGivesASeparatorDecides) {
  InputEntry& first = first_;
  InputEntry& second = second_;
  // Starting at -1 shows that the call itself sets the state.
  int32_t state = -1;
  ChainDelimiterOptions options{};
  // The first file has mode 0 and gives nothing, so the search goes on to the second and takes its
  // semicolon.
  vhdelimiteroptions_of_chain(&first, nullptr, &state, &options);
  EXPECT_EQ(state, kOptionsGiven);
  EXPECT_EQ(options.kind, kOptionsExplicit);
  EXPECT_EQ(std::string(options.bytes, 1), ";");
  EXPECT_EQ(vhdelimiteroptions_find_explicit(&first), &second);
  // The one separator given is a single byte, yet the answer for the chain is false, since its
  // first file gives none.
  EXPECT_FALSE(vhdelimiteroptions_all_single_byte(&first));
  // Mode 2 means that separator options do not apply to a file. With both files at 2 nothing in
  // the chain can decide, and the state says so.
  first.separatorMode = 2;
  second.separatorMode = 2;
  vhdelimiteroptions_of_chain(&first, nullptr, &state, &options);
  EXPECT_EQ(state, kOptionsNotApplicable);
}

// An output takes the chain's options and pairs unless it gives a separator of its own.
TEST_F(DelimiterOptionsTest, AnOutputsOwnSeparatorReplacesTheChains) {
  SeparatorText semicolon{1, ";", 1, 8};
  SeparatorText bar{1, "||", 2, 8};
  TextListNode quotes{};
  InputEntry input{};
  input.separatorMode = 1;
  input.fieldSeparator = &semicolon;
  input.enclosingCharacters = &quotes;
  OutputEntry output{};
  int32_t state = -1;
  ChainDelimiterOptions options{};
  const TextListNode* pairs = nullptr;
  vhdelimiteroptions_of_output(&output, &input, &state, &options, &pairs);
  EXPECT_EQ(state, kOptionsGiven);
  EXPECT_EQ(std::string(options.bytes, static_cast<size_t>(options.length)), ";");
  // The pairs come back as the input's own list and not as a copy, so they are good only as long
  // as the input entry's list is.
  EXPECT_EQ(pairs, &quotes);
  output.separatorMode = 1;
  output.fieldSeparator = &bar;
  // The last argument may be null when the caller has no use for the enclosing pairs.
  vhdelimiteroptions_of_output(&output, &input, &state, &options, nullptr);
  EXPECT_EQ(state, kOptionsGiven);
  EXPECT_EQ(options.kind, kOptionsExplicit);
  EXPECT_EQ(std::string(options.bytes, static_cast<size_t>(options.length)), "||");
  // The output still points at its "||" here, but mode 0 means that it gives no separator, so the
  // pointer must not be followed. The input's mode 2 then decides, and the options fall back to
  // blanks.
  input.separatorMode = 2;
  output.separatorMode = 0;
  vhdelimiteroptions_of_output(&output, &input, &state, &options, nullptr);
  EXPECT_EQ(state, kOptionsNotApplicable);
  EXPECT_EQ(options.kind, kOptionsBlankSeparated);
}

// An output without a separator of its own takes the task's input chain's; one with its own
// keeps it.
TEST_F(DelimiterOptionsTest, AnOutputWithoutOptionsTakesTheInputChains) {
  SeparatorText bar{1, "||", 2, 8};
  InputEntry& blank = first_;
  InputEntry& input = second_;
  // The task's list now leads into members of this fixture, and it is emptied again at the end so
  // that the task does not keep pointers to them.
  task_->inputList.head = &blank;
  struct Case {
    int32_t chainMode;      // the second file's state
    SeparatorText* own;     // the output's own separator, or none
    int32_t mode;           // the output's state afterwards
    int32_t kind;           // its separator's kind
    std::string bytes;
  };
  // The first file keeps mode 0 in all three cases. With the second at 1 its semicolon is taken
  // unless the output has its own separator. With the second at 2 no explicit separator is left,
  // but the first file still counts, so the output gets mode 1 with a separator of kind 0, a
  // blank.
  const Case cases[] = {
      {1, nullptr, 1, 1, ";"},
      {1, &bar, 1, 1, "||"},
      {2, nullptr, 1, 0, " "},  // the first file is blank-separated
  };
  for (const Case& c : cases) {
    input.separatorMode = c.chainMode;
    OutputEntry output{};
    if (c.own != nullptr) {
      output.separatorMode = 1;
      output.fieldSeparator = c.own;
    }
    vhdelimiteroptions_set_output_default(&output, task_);
    EXPECT_EQ(output.separatorMode, c.mode) << c.bytes;
    ASSERT_NE(output.fieldSeparator, nullptr);
    EXPECT_EQ(output.fieldSeparator->separatorKind, c.kind) << c.bytes;
    EXPECT_EQ(std::string(output.fieldSeparator->bytes,
                          static_cast<size_t>(output.fieldSeparator->length)),
              c.bytes);
  }
  // No file whose options apply: not applicable to the output either.
  blank.separatorMode = 2;
  input.separatorMode = 2;
  OutputEntry output{};
  vhdelimiteroptions_set_output_default(&output, task_);
  EXPECT_EQ(output.separatorMode, kOptionsNotApplicable);
  // The output gets a separator record even here, so the mode and not a null pointer tells that
  // options do not apply.
  EXPECT_EQ(output.fieldSeparator->separatorKind, 0);
  task_->inputList.head = nullptr;
}

TEST(AlternateFormats, CommonFormatsAndSettling) {
  int32_t type = 0;
  int32_t length = 0;
  // Two different formats, an 8-byte float and an edited numeric, meet in the edited numeric with
  // length 0. Two equal formats, as in the next call, are kept with their length.
  alternateformat_common(11, 8, 16, 0, &type, &length);
  EXPECT_EQ(type, 16);
  EXPECT_EQ(length, 0);
  alternateformat_common(11, 8, 11, 8, &type, &length);
  EXPECT_EQ(type, 11);
  EXPECT_EQ(length, 8);
  // Neither has one: a 4-byte float first, then a decimal of 20 digits or of 10.
  const AlternateDescription floating{0, 0, 0, 8, 1, 7};
  const AlternateDescription wide{0, 0, 0, 0, 1, 20};
  const AlternateDescription narrow{0, 0, 0, 0, 1, 10};
  AlternateDescription result{};
  // A double holds about 15 decimal digits. A decimal of 20 does not fit, so the common format is
  // the edited numeric; one of 10 does, and the 8-byte float serves.
  alternateformat_combine(0, &floating, &wide, &result);
  EXPECT_EQ(result.type, 16);
  EXPECT_EQ(result.length, 0);
  alternateformat_combine(0, &floating, &narrow, &result);
  EXPECT_EQ(result.type, 11);
  EXPECT_EQ(result.length, 8);
  // The result still holds the previous answer, so with 1 as first argument the call has to clear
  // the present flag and not just leave the record alone.
  alternateformat_combine(1, &floating, &narrow, &result);
  EXPECT_EQ(result.present, 0);
}

TEST(AlternateFormats, DecimalPlacesOfFloatingPointNumbers) {
  struct Case {
    double value;
    int32_t requested;
    int32_t places;
  };
  // 0.000123 = 0.5038 x 2^-12: floor(-12 x 301 / 1000) = -4 gives 19 places (truncation would
  // give 18), then reduced while the value reaches 10^(15 - places): to 18.
  // 0.3 = 0.6 x 2^-1: floor(-0.301) = -1 gives 16 (truncation 15), reduced to 15.
  const Case cases[] = {{123.456, -1, 12}, {0.0, -1, 0}, {5.0, -1, 0},      {0.000123, -1, 18},
                        {0.3, -1, 15},     {0.3, 3, 3},   {1e-320, 20, 20}, {-123.456, -1, 12}};
  for (const Case& c : cases) {
    // The count goes in and comes out: -1 asks for one to be worked out, while a given one, such
    // as 3 for 0.3, is kept. 123.456 is 0.9645 x 2^7, and floor(7 x 301 / 1000) = 2 gives 13
    // places; the value reaches 10^2, so one is taken off, leaving 12. The sign makes no
    // difference, and the whole numbers 0 and 5 get no places.
    int32_t places = c.requested;
    double value = c.value;
    alternateformat_decimal_places(&places, &value);
    EXPECT_EQ(places, c.places) << c.value;
  }
}

// Blank and tab in an EBCDIC code page are the bytes glibc's iconv gives for them.
TEST(AlternateFormats, BlankAndTabInAnEncoding) {
  struct Case {
    int32_t encoding;
    const char* iconvName;
  };
  const Case cases[] = {{11, "IBM037"}, {13, "IBM500"}};
  for (const Case& c : cases) {
    const std::string command =
        std::string("printf ' \\t' | iconv -f ASCII -t ") + c.iconvName + " | od -An -tx1";
    // The shell's printf expands the \t, and od prints the converted bytes as bare hexadecimal
    // numbers without addresses, the form that fscanf reads below.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    unsigned blank = 0;
    unsigned tab = 0;
    const int got = std::fscanf(pipe, "%x %x", &blank, &tab);
    // The pipe is closed before the assertion, because a failed ASSERT returns from the test at
    // once and would leave it open.
    pclose(pipe);
    ASSERT_EQ(got, 2) << c.iconvName;
    uint8_t bytes[8];
    int32_t count = 0;
    int32_t width = 0;
    whitespace_in_encoding(c.encoding, bytes, &count, &width);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(bytes[0], blank) << c.iconvName;
    EXPECT_EQ(bytes[1], tab) << c.iconvName;
  }
  uint8_t bytes[8];
  int32_t count = 0;
  int32_t width = 0;
  whitespace_in_encoding(2, bytes, &count, &width);  // UTF-16BE
  // The count is in bytes: two characters of width 2 make 4.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(width, 2);
  // The length 4 is passed because the literal begins with a NUL, where a string built without it
  // would end.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), std::string("\0 \0\t", 4));
}


// Value fields with an alternate format are replaced by marked copies that stand for them; every
// other field is left as it is.
class AlternateFormatFields : public DefinitionsTest {
 protected:
  void SetUp() override {
    DefinitionsTest::SetUp();
    // The substitution calls are not handed a task, so the invocation's record has to name it. The
    // base set-up runs first because task_ is read here.
    vhinvocation_state()->record.task = task_;
  }
  // A value field named AMOUNT processed in the given alternate type (12: none).
  static FieldDefinition* valueField(int32_t alternateType) {
    FieldDefinition* field = nullptr;
    vh_new_value_field(&field);
    // The field keeps a pointer to the name after this function returns, so the text is static. It
    // is shared by all fields made here, which lets a test tell a copied name by its different
    // address.
    static char name[] = "AMOUNT";
    field->name = CountedText{6, name};
    field->value.dataType = 6;
    field->value.length = 8;
    // For 12 the processing type is left as the allocator made it, which is the case of a field
    // without a format.
    if (alternateType != 12) {
      field->value.processingType[0] = 1;
      field->value.processingType[1] = alternateType;
    }
    return field;
  }
  static FieldDefinition* referenced(const ValueSpec* value) {
    // The casts below hold only for valueKind 0, a reference whose node is a ValueNode; a failed
    // EXPECT is reported but does not stop them.
    EXPECT_EQ(value->valueKind, 0);
    return static_cast<FieldDefinition*>(static_cast<ValueNode*>(value->node)->target);
  }
};

TEST_F(AlternateFormatFields, AFieldWithAFormatIsReplacedByAMarkedCopyOverIt) {
  FieldDefinition* original = valueField(11);
  FieldDefinition* field = original;
  // The caller's pointer is moved to the copy, and the copy's value refers back to the original,
  // so the original is still reached through it.
  alternateformat_substitute_field(&field);
  ASSERT_NE(field, original);
  EXPECT_EQ(field->kind, 3);
  EXPECT_EQ(field->value.alternateCopy, 1);
  EXPECT_EQ(referenced(field->value.value), original);
  ASSERT_EQ(field->name.length, 6);
  // The copy has its own name text, ended by a NUL as the string comparison needs.
  EXPECT_NE(field->name.data, original->name.data);
  EXPECT_STREQ(field->name.data, "AMOUNT");
  EXPECT_EQ(task_->valueFieldsTail, field);

  // Without a format, and for a layout field, nothing is replaced.
  FieldDefinition* plain = valueField(12);
  FieldDefinition* unchanged = plain;
  alternateformat_substitute_field(&unchanged);
  EXPECT_EQ(unchanged, plain);
  FieldDefinition* layout = nullptr;
  vh_new_layout_field(&layout);
  unchanged = layout;
  alternateformat_substitute_field(&unchanged);
  EXPECT_EQ(unchanged, layout);
}

TEST_F(AlternateFormatFields, AReferenceBecomesAReferenceToTheCopy) {
  FieldDefinition* original = valueField(16);
  ValueSpec* value = vhgvnfld(original, nullptr);
  ValueSpec* before = value;
  alternateformat_substitute_operand(&value);
  // A new operand is made and the old one is not rewritten, so other holders of the old one are
  // not affected. The way to the original is now two steps: operand to copy, copy to original.
  ASSERT_NE(value, before);
  FieldDefinition* copy = referenced(value);
  EXPECT_EQ(copy->value.alternateCopy, 1);
  EXPECT_EQ(referenced(copy->value.value), original);

  FieldDefinition* plain = valueField(12);
  value = vhgvnfld(plain, nullptr);
  before = value;
  alternateformat_substitute_operand(&value);
  EXPECT_EQ(value, before);
}

TEST_F(AlternateFormatFields, AResolvedReferenceIsTheResolvedCopyNamingItsFieldByDefinition) {
  FieldResolutionContext context;
  fieldresolutioncontext_setup(&context, task_);
  FieldDefinition* original = valueField(11);
  FieldDefinition* field = original;
  int32_t resolved = 0;
  alternateformat_substitute_reference(&field, &resolved, &context);
  EXPECT_EQ(resolved, 1);
  ASSERT_NE(field, original);
  ASSERT_EQ(field->kind, 3);
  EXPECT_EQ(field->value.alternateCopy, 1);
  FieldResolutionImp* resolution = fieldresolution_of_task(task_);
  // What comes back is a resolved copy of the marked copy. Its source is the marked copy, and only
  // that one's value node leads to the original.
  FieldDefinition* copy = fieldresolution_source_of(resolution, field);
  EXPECT_EQ(copy->value.alternateCopy, 1);
  const auto* node = static_cast<const ValueNode*>(copy->value.value->node);
  EXPECT_EQ(node->target, original);
  EXPECT_EQ(node->referenceKind, 2);
  // Once resolved, the copy is taken as it is.
  FieldDefinition* again = field;
  // The flag is read as well as written: it is still 1 from the first call, so the field is passed
  // through without another copy.
  alternateformat_substitute_reference(&again, &resolved, &context);
  EXPECT_EQ(again, field);

  // A field without a format resolves to itself and stays unresolved for the caller.
  FieldDefinition* plain = valueField(12);
  field = plain;
  // Set back to 0, since a 1 left from before would make the call skip the field without looking
  // at its format.
  resolved = 0;
  alternateformat_substitute_reference(&field, &resolved, &context);
  EXPECT_EQ(field, plain);
  EXPECT_EQ(resolved, 0);
  validatedfields_drop(&context);
}

TEST_F(AlternateFormatFields, AFloatingPointFormatIsTakenAsAnEditedNumeric) {
  struct Case {
    int32_t alternate;
    bool replaced;
  };
  // Types 11 and 17 are the floating point formats. 16 is already the edited numeric that they
  // would be turned into, and 12 is no format, so both stay. Substitution differs here, as it also
  // copies a field whose format is 16.
  const Case cases[] = {{11, true}, {17, true}, {16, false}, {12, false}};
  for (const Case& c : cases) {
    FieldDefinition* original = valueField(c.alternate);
    FieldDefinition* field = original;
    alternateformat_take_field(&field);
    EXPECT_EQ(field != original, c.replaced) << c.alternate;
    // The checks below follow the copy's value to its original, so they apply only to a replaced
    // field.
    if (field == original) continue;
    EXPECT_EQ(field->value.dataType, 16);
    EXPECT_EQ(field->value.length, 0);
    EXPECT_EQ(referenced(field->value.value), original);
    EXPECT_STREQ(field->name.data, "AMOUNT");
  }
}

}  // namespace TALVANE_UNITY_ID
