// Field data types, call-interface format codes, user date formats and the field checks.
#include <cstring>
#include <string>
#include <vector>

#include "common/ValueHandling/DateMaskElement.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhfldini.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhdte.h"

namespace {

// The elements of a mask as "kind:value" words ("3:128/digits/form" for fractions, the text for
// literals).
std::string describe(const DateMaskElement* element) {
  std::string text;
  for (; element != nullptr; element = element->next) {
    if (!text.empty()) text += " ";
    // For a literal, the value is the number of characters in its text, and the text is read by
    // that count and not up to a terminator.
    if (element->kind == 1) {
      text += "'" + std::string(element->text, static_cast<size_t>(element->value)) + "'";
    } else if (element->kind == 2) {
      // A date or time part is written as its bare number, so YEAR-MM-DD is described as 12 '-' 6
      // '-' 0.
      text += std::to_string(element->value);
    } else {
      // A fraction element keeps a small integer in its text pointer, which is why the pointer is
      // printed as a number and must not be followed. SF0[9] is described as SF9/1 and SF[3] as
      // SF3/0.
      text += "SF" + std::to_string(element->digits) + "/" +
              std::to_string(reinterpret_cast<intptr_t>(element->text));
    }
  }
  return text;
}

std::string describeFormat(void* settings) {
  // The cast holds only for settings that belong to a date/time type; other types may have null
  // settings or a byte order record here.
  auto* node = static_cast<DateFormatNode*>(settings);
  return describe(node->mask->elements);
}

}  // namespace

using FieldTypes = DefinitionsTest;

TEST_F(FieldTypes, DataTypeKeysAndTheirByteOrderRecords) {
  // The position in the table is the key. Keys 13 and 14 share type 8, and 18 and 19 share type 9;
  // within each pair it is the settings record that tells them apart.
  const int32_t expected[] = {17, 19, 0, 15, 11, 16, 10, 3, 2, 18, 21,
                              6,  22, 8, 8,  5,  4,  1,  9, 9, 7};
  for (int key = 0; key <= 20; ++key) {
    int32_t type = -1;
    // The pointer starts out non-null, so the check for null shows that the routine clears it for
    // keys without a record.
    void* settings = reinterpret_cast<void*>(0x1);
    vh_field_type_code(key, &type, &settings);
    EXPECT_EQ(type, expected[key]) << key;
    if (key == 14 || key == 19) {
      ASSERT_NE(settings, nullptr) << key;
      const auto* words = static_cast<const int32_t*>(settings);
      EXPECT_EQ(words[0], 1) << key;
      for (int i = 1; i < 6; ++i) EXPECT_EQ(words[i], 0) << key;
    } else {
      EXPECT_EQ(settings, nullptr) << key;
    }
  }
}

TEST_F(FieldTypes, CallInterfaceCodesMapThroughTheirKeys) {
  struct Case {
    int code;
    int32_t type;
    bool bigEndian;
  };
  // Codes 3 and 4 both give type 8. The type alone does not tell them apart; a non-null settings
  // pointer marks the big-endian one.
  const Case cases[] = {{1, 11, false}, {3, 8, false}, {4, 8, true},   {6, 9, true},
                        {7, 0, false},  {9, 16, false}, {14, 7, false}, {17, 6, false},
                        {18, 22, false}};
  for (const Case& c : cases) {
    int32_t type = -1;
    void* settings = nullptr;
    vh_call_format(&type, &settings, c.code);
    EXPECT_EQ(type, c.type) << c.code;
    EXPECT_EQ(settings != nullptr, c.bigEndian) << c.code;
  }
  int32_t type = -1;
  void* settings = nullptr;
  CallOutcome outcome = call([&](StateRecord*) { vh_call_format(&type, &settings, 8); });
  ASSERT_EQ(outcome.returned, 0);
  EXPECT_EQ(type, 15);
  // These are the parts MM0/DD0/YEAR and HH0:MI0:SE0 with their separators, so code 8 brings a
  // ready-made date format along with the type.
  EXPECT_EQ(describeFormat(settings), "7 '/' 1 '/' 12 ' ' 14 ':' 18 ':' 20");
}

TEST_F(FieldTypes, UserDateFormatsAreNumberedFrom1001) {
  int first = 0, second = 0;
  CallOutcome outcome = call([&](StateRecord*) {
    first = vh_add_datetime_format("YEAR-MM-DD", 10);
    second = vh_add_datetime_format("HH:MI:SE.SF[3]", 14);
  });
  ASSERT_EQ(outcome.returned, 0);
  EXPECT_EQ(first, 1001);
  EXPECT_EQ(second, 1002);
  int32_t type = -1;
  void* settings = nullptr;
  // A registered number goes through the same call as the fixed codes. The formats were added
  // inside the call above and can still be looked up after it has returned.
  vh_call_format(&type, &settings, 1001);
  EXPECT_EQ(type, 15);
  // Plain MM and DD are parts 6 and 0, while MM0 and DD0 are parts 7 and 1.
  EXPECT_EQ(describeFormat(settings), "12 '-' 6 '-' 0");
  vh_user_format(1002, &type, &settings);
  EXPECT_EQ(describeFormat(settings), "13 ':' 17 ':' 19 '.' SF3/0");
}

TEST_F(FieldTypes, UnknownFormatCodesEndTheRun) {
  struct Case {
    int registered;
    int code;
  };
  // Codes below 1001 never index the table; 1003 is past two registered formats.
  const Case cases[] = {{0, 19}, {3, 19}, {2, 1003}, {0, 1001}, {1, 0}, {1, -5}};
  for (const Case& c : cases) {
    int handle = 0;
    setState(2, &handle);
    int32_t type = -1;
    void* settings = nullptr;
    CallOutcome outcome = callMapped(
        [&](StateRecord*) {
          // The formats are registered in the same run as the lookup, so the table holds exactly
          // the number the case names. With two of them the last valid code is 1002.
          for (int i = 0; i < c.registered; ++i) vh_add_datetime_format("DD", 2);
          vh_call_format(&type, &settings, c.code);
        },
        StatePair{2, 2}, &handle);
    EXPECT_EQ(outcome.result.errorNumber, 1997) << c.registered << "/" << c.code;
  }
}

TEST_F(FieldTypes, AMaskThatDoesNotParseIsRefused) {
  // One text for each kind of fault: an unknown word, separators without any part, too many
  // fraction digits and a quote that is not closed.
  for (const char* mask : {"Q", "--", "SF[10]", "\"open"}) {
    int handle = 0;
    setState(2, &handle);
    CallOutcome outcome = callMapped(
        [&](StateRecord*) {
          vh_add_datetime_format(mask, static_cast<int32_t>(std::strlen(mask)));
        },
        StatePair{2, 2}, &handle);
    EXPECT_EQ(outcome.returned, -1) << mask;
  }
}

TEST_F(FieldTypes, DateMasks) {
  struct Case {
    const char* mask;
    bool clean;
    const char* elements;
  };
  // YYYY is read as YY twice, giving part 11 two times. A doubled quote inside a quoted literal
  // stands for one quote, and a closing parenthesis ends the mask, so "DD)rest" yields just DD. A
  // fraction takes 1 to 9 digits: SF[0] and SF[10] are both faults.
  const Case cases[] = {
      {"YEAR-MM-DD", true, "12 '-' 6 '-' 0"},
      {"YYYY", true, "11 11"},
      {"MMDD", true, "6 0"},
      {"SF0[9]", true, "SF9/1"},
      {"\"At \"DD0", true, "'At ' 1"},
      {"DD\"\"\"x\"", true, "0 '\"x'"},
      {"DDTH MON A.M.", true, "5 ' ' 8 ' ' 24"},
      {"DD)rest", true, "0"},
      {"SF[0]", false, ""},
      {"SF[10]", false, ""},
      {"SF3", false, ""},
      {"Q", false, ""},
      {"DD Q MM", false, "0 ' ' ' ' 6"},
  };
  for (const Case& c : cases) {
    DateMaskRecord record{};
    int clean = 0;
    vhperr_set_message_mode(0);  // faults are counted here, not reported
    clean = vhparse_date_mask_text(&record, c.mask, static_cast<int32_t>(std::strlen(c.mask)));
    EXPECT_EQ(clean == 1, c.clean) << c.mask;
    // The mask type is still -1 even after a faultless parse, so code that needs the type has to
    // work it out from the elements.
    EXPECT_EQ(record.maskType, -1) << c.mask;
    // The elements are compared after a fault too. In "DD Q MM" the unknown Q is skipped and
    // parsing goes on, which leaves both blanks side by side between the two parts.
    EXPECT_EQ(describe(record.elements), c.elements) << c.mask;
  }
}

TEST_F(FieldTypes, TypeAndLengthCheckReportsOnlyWhenAsked) {
  int32_t length = 17;
  // For type 6 a length of 17 is refused. The 0 here is the answer alone; the same check with a
  // second argument of 1, further down, raises error 1113.
  EXPECT_EQ(vh_check_type_length_msg(6, 0, nullptr, &length), 0);
  length = 0;
  EXPECT_EQ(vh_check_type_length_msg(11, 0, nullptr, &length), 1);
  // A length of 0 means none was given, and for type 11 the routine fills in 8 through the
  // pointer.
  EXPECT_EQ(length, 8);
  int ok = -1;
  CallOutcome outcome = call([&](StateRecord*) {
    int32_t bad = 17;
    ok = vh_check_type_length_msg(6, 1, nullptr, &bad);
  });
  EXPECT_EQ(outcome.result.errorNumber, 1113);
}

TEST_F(FieldTypes, CollatingSequencesOnlyForTextFields) {
  PositionPart* packed = nullptr;
  vh_new_positional_position(&packed);
  packed->positional.dataType = 6;
  FieldDefinition* packedField = nullptr;
  vh_new_layout_field(&packedField);
  packedField->layout.positionPart = packed;

  PositionPart* text = nullptr;
  vh_new_positional_position(&text);
  text->positional.dataType = 0;
  FieldDefinition* textField = nullptr;
  vh_new_layout_field(&textField);
  textField->layout.positionPart = text;

  // Sequence number 0 is accepted even for the packed field. Number 2 passes for data type 0 but
  // not for type 6.
  EXPECT_EQ(vh_check_collating_sequence_use(packedField, 0, nullptr, 1, nullptr), 1);
  EXPECT_EQ(vh_check_collating_sequence_use(textField, 2, nullptr, 1, nullptr), 1);
  // With the fourth argument at 0 the refusal is silent; with 1, as in the call below, the same
  // refusal ends in error 1994.
  EXPECT_EQ(vh_check_collating_sequence_use(packedField, 2, nullptr, 0, nullptr), 0);
  int ok = -1;
  CallOutcome outcome = call(
      [&](StateRecord*) { ok = vh_check_collating_sequence_use(packedField, 2, nullptr, 1, nullptr); });
  EXPECT_EQ(outcome.result.errorNumber, 1994);
}

TEST_F(FieldTypes, WordReferencesByKind) {
  FieldDefinition* value = nullptr;
  vh_new_value_field(&value);
  FieldDefinition alias{};
  alias.kind = 5;
  alias.aliased = value;
  FieldDefinition* layout = nullptr;
  vh_new_layout_field(&layout);
  PositionPart bit{};
  bit.subKind = 0;
  layout->layout.positionPart = &bit;

  int32_t* type = nullptr;
  void** settings = nullptr;
  int32_t* number = nullptr;
  void** sequence = nullptr;
  int32_t* kind = nullptr;
  EXPECT_EQ(vh_field_length_refs(value, &type, &settings), 1);
  // The pointer leads into the field record itself, so writing through it changes the field.
  EXPECT_EQ(type, &value->value.dataType);
  EXPECT_EQ(*type, 12);
  // The two lookups treat an alias differently: this one does not follow it, answers 0 and sets
  // the type pointer to null, while the next one returns the places inside the aliased value
  // field.
  EXPECT_EQ(vh_field_length_refs(&alias, &type, &settings), 0);
  EXPECT_EQ(type, nullptr);
  EXPECT_EQ(vh_field_value_refs(&alias, &number, &sequence, &kind), 1);
  EXPECT_EQ(number, &value->value.collationNumber);
  EXPECT_EQ(kind, &value->value.collationKind);
  EXPECT_EQ(vh_field_length_refs(layout, &type, &settings), 0);
  EXPECT_EQ(vh_field_value_refs(layout, &number, &sequence, &kind), 0);
  // The pointer was filled by the successful lookup above, so null here shows that a failed lookup
  // clears it and leaves no stale address.
  EXPECT_EQ(sequence, nullptr);
}

TEST_F(FieldTypes, CollatingSequenceNamesOfTheCallInterface) {
  struct Case {
    const char* name;
    int32_t length;
    int result;
    int32_t number;
    int32_t kind;
    int errorNumber;
  };
  // An empty name is accepted and gives number 0. Known names match in either case. A negative
  // length, a bad character or leading digit, and a well-formed but unknown name each raise their
  // own error number.
  const Case cases[] = {
      {"", 0, 1, 0, 2, 0},
      {"ebcdic", 6, 1, 2, 2, 0},
      {"Multinational", 13, 1, 5, 2, 0},
      {"x", -1, 0, -1, -1, 1995},
      {"1ABC", 4, 0, -1, -1, 1990},
      {"A B", 3, 0, -1, -1, 1990},
      {"MYSEQ", 5, 0, -1, -1, 1322},
  };
  for (const Case& c : cases) {
    int handle = 0;
    setState(2, &handle);
    int result = -1;
    int32_t number = -1;
    int32_t kind = -1;
    void* sequence = nullptr;
    CallOutcome outcome = callMapped(
        [&](StateRecord*) {
          result = vh_resolve_collating_name(&number, &sequence, &kind, c.name, c.length, nullptr);
        },
        StatePair{2, 2}, &handle);
    EXPECT_EQ(outcome.result.errorNumber, c.errorNumber) << c.name;
    // After an error the outputs are not compared, so the 0 and -1 values in those rows carry no
    // meaning.
    if (c.errorNumber != 0) continue;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(number, c.number) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
  }
}

TEST(FieldInitialisation, DelimitedFieldsOfFixedLength) {
  struct Case {
    int32_t startField, startOffset, startNoBlank, endField, endOffset, endNoBlank;
    int fixed;
    int32_t length;
  };
  // With both ends in the same field the length is end offset minus start offset plus one: 7 - 3 +
  // 1 = 5. A start offset of 0 counts as 1, which gives 7.
  const Case cases[] = {
      {2, 3, 0, 2, 7, 0, 1, 5},   // 2:3 - 2:7
      {2, 0, 0, 2, 7, 0, 1, 7},   // no start offset counts from 1
      {2, 3, 0, 3, 7, 0, 0, 0},   // 2:3 - 3:7 spans two fields
      {2, 3, 0, 2, 0, 0, 0, 0},   // no end offset
      {2, 3, 1, 2, 7, 0, 0, 0},   // blank handling differs
      {2, 0, 0, 0, 0, 0, 0, 0},   // no end field
  };
  for (const Case& c : cases) {
    PositionPart part{};
    part.subKind = 2;
    part.delimited.startField = c.startField;
    part.delimited.startOffset = c.startOffset;
    part.delimited.startNoBlank = c.startNoBlank;
    part.delimited.endField = c.endField;
    part.delimited.endOffset = c.endOffset;
    part.delimited.endNoBlank = c.endNoBlank;
    int32_t length = 0;
    EXPECT_EQ(vh_delimited_fixed_length(&part, &length), c.fixed) << c.startOffset << c.endField;
    // When the length is not fixed, the variable must still hold the 0 it started with.
    EXPECT_EQ(length, c.length);
  }
}
