// Tests of the field checks by kind: layout fields against the longest record, bit fields, the
// join-side check, aggregates, field references, and that each verdict is kept.
#include "engine/definitions/tests/FieldChecksFixture.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhcktask.h"
#include "engine/records/vhirf.h"
#include "engine/records/vhrfmpln.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

// Hand-built field definitions go through a check entry point, and the tests compare the resulting
// ValueAttributes and the messages raised. The verdict stays in the field's own check part, so a
// second check of the same definition returns the same answer without a new message, and cases
// that need a fresh judgement build a fresh field. context_ and task_ are shared by the steps of a
// test, so a setting such as currentSide holds until the test changes it. The expectations also
// rely on messages() giving only what was raised since the previous call. The later groups lead
// the same fields through lists of summed fields and through a whole task.
class FieldCheckTest : public FieldChecksTest {
 protected:
  // Starting from fresh attributes keeps the values of an earlier check out of this result; what
  // carries over between calls is the verdict stored in the field itself.
  ValueAttributes check(FieldDefinition* field) {
    ValueAttributes result = fresh();
    vhchkfl(field, &context_, &result);
    return result;
  }
};

// The last byte is start + length - 1 and may equal the longest record of 80 bytes but not pass
// it: start 80 with length 1 ends at 80 and passes, with length 2 it ends at 81 and raises 331.
TEST_F(FieldCheckTest, PositionalFieldsMustLieInsideTheLongestRecord) {
  struct Case {
    int32_t start, length, runMode;
    uint32_t valid;
    Messages expected;
  } cases[] = {
      {1, 80, 4, 1, {}},
      {1, 81, 4, 0, {331}},
      {80, 1, 4, 1, {}},
      {80, 2, 4, 0, {331}},
      // In run mode 3, 331 is only a warning, but the field is still invalid.
      {1, 81, 3, 0, {331}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "," << c.length << " mode " << c.runMode);
    // The mode has to be set before the check, because it decides how severe the raised message
    // is.
    vhctx_set_run_mode(c.runMode, 2);
    FieldDefinition* field = positional("F", c.start, 0, c.length);
    ValueAttributes result = check(field);
    EXPECT_EQ(result.valid, c.valid);
    EXPECT_EQ(messages(), c.expected);
    // checkState records the kept verdict: 1 for a valid field, 2 for a refused one.
    EXPECT_EQ(field->check.checkState, c.valid == 1 ? 1 : 2);
    if (c.valid == 1) {
      EXPECT_EQ(result.position, c.start);
      EXPECT_EQ(result.length, c.length);
      EXPECT_EQ(result.dataType, 0u);
    }
  }
}

// Bytes 70 to 89 pass the limit of 80. The first call raises 331 and stores the refusal; the next
// two read it back, so valid stays 0 while the message comes once.
TEST_F(FieldCheckTest, AFieldIsReportedOnceHoweverOftenItIsChecked) {
  FieldDefinition* field = positional("F", 70, 0, 20);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(check(field).valid, 0u);
  EXPECT_EQ(messages(), (Messages{331}));
}

// Bits count from 1 to 8, so the last byte is byte + (bit + count - 2) / 8. From bit 5 of byte 9,
// 12 bits give 9 + 15 / 8 = 10, which fits; 13 bits give 9 + 16 / 8 = 11, which does not.
TEST_F(FieldCheckTest, ABitFieldEndsInTheByteItsLastBitLiesIn) {
  // Shortens the longest record to 10 bytes so that the cases can sit right at its end.
  lengths_[0] = 10;
  struct Case {
    int32_t byte, bit, count;
    uint32_t valid;
  } cases[] = {{10, 8, 1, 1}, {10, 8, 2, 0}, {10, 1, 8, 1}, {9, 5, 12, 1}, {9, 5, 13, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.byte << "." << c.bit << ":" << c.count);
    ValueAttributes result = check(bitField("B", c.byte, c.bit, c.count));
    EXPECT_EQ(result.valid, c.valid);
    if (c.valid == 1) {
      EXPECT_EQ(result.dataType, 19u);
      EXPECT_EQ(result.isBitField, 1);
      // The length of a bit field is given in bits, not in bytes as for positional fields.
      EXPECT_EQ(result.length, c.count);
    }
    EXPECT_EQ(messages(), c.valid == 1 ? Messages{} : Messages{331});
  }
}

// A field bound to side 1 is refused while side 2 is current, but accepted when currentSide is 0,
// where no single side is being checked.
TEST_F(FieldCheckTest, AFieldOfOneJoinSideIsRefusedUnderTheOther) {
  context_.sideCount = 2;
  FieldDefinition* field = positional("LEFTKEY", 1, 0, 4);
  field->check.bindingFlag = 1;
  field->check.boundSide = 1;
  context_.currentSide = 2;
  EXPECT_EQ(check(field).valid, 0u);
  EXPECT_EQ(messages(), (Messages{3123}));

  // A second definition with the same contents is needed: the first one keeps its refusal and
  // would fail again whatever the current side.
  FieldDefinition* other = positional("LEFTKEY", 1, 0, 4);
  other->check.bindingFlag = 1;
  other->check.boundSide = 1;
  context_.currentSide = 0;
  EXPECT_EQ(check(other).valid, 1u);
  EXPECT_EQ(messages(), Messages{});
}

// With the mainframe flag set, type 11 is refused with 2954 while type 9 still passes, so the flag
// does not reject binary numbers as a whole.
TEST_F(FieldCheckTest, ABinaryFloatOfAMainframeSourceIsRefused) {
  context_.mainframeFlag = 1;
  EXPECT_EQ(check(positional("AMOUNT", 1, 11, 8)).valid, 0u);
  EXPECT_EQ(check(positional("COUNT", 9, 9, 4)).valid, 1u);
  EXPECT_EQ(messages(), (Messages{2954}));
}

// With flag 4 set, the character field gets null indication 2 and the packed one, whose class was
// not selected, gets 1.
TEST_F(FieldCheckTest, NullIfSelectsTheClassesOfItsFlags) {
  task_->layoutFields = nullptr;
  context_.taskFlags = 4;  // /NULLIF CHARACTER
  FieldDefinition* text = positional("T", 1, 0, 4);
  FieldDefinition* packed = positional("P", 5, 6, 4);
  EXPECT_EQ(check(text).nullIndication, 2);
  EXPECT_EQ(check(packed).nullIndication, 1);
}

// A function that does not suit its source gives valid 2, not the 0 of a refused layout field, so
// callers must not treat every nonzero value as success. An accepted aggregate takes over type and
// length from its source: TOTAL of a packed field of length 4 is again packed with length 4.
TEST_F(FieldCheckTest, AggregatesCheckTheirSourceAndResult) {
  struct Case {
    int32_t function;
    int32_t sourceType;
    int32_t sourceLength;
    uint32_t valid;
    Messages expected;
  } cases[] = {
      {2, 6, 4, 1, {}},       // TOTAL of a packed field
      {4, 15, 8, 2, {432}},   // MAXIMUM of a date
      {2, 22, 8, 2, {432}},   // TOTAL of scientific notation
      {4, 0, 8, 1, {}},       // MAXIMUM of a text
      {6, 0, 8, 2, {432}},    // AVERAGE of a text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.function << " of " << c.sourceType);
    FieldDefinition* aggregate = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
    aggregate->kind = 0;
    aggregate->aggregate.aggregateFunction = c.function;
    aggregate->aggregate.operand = positional("S", 1, c.sourceType, c.sourceLength);
    // The operand is the definition itself and not a reference by name, and this flag tells the
    // check how to read the pointer.
    aggregate->aggregate.operandIsInlineField = 1;
    ValueAttributes result = check(aggregate);
    EXPECT_EQ(result.valid, c.valid);
    if (c.valid == 1) {
      EXPECT_EQ(result.dataType, static_cast<uint32_t>(c.sourceType));
      EXPECT_EQ(result.length, c.sourceLength);
    }
    EXPECT_EQ(messages(), c.expected);
  }
}

// No operand is set, so there is no source to take a type or length from; the result falls back to
// type 0 with length 10.
TEST_F(FieldCheckTest, ACountWithoutResultFormatPrintsTenCharacters) {
  FieldDefinition* count = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
  count->kind = 0;
  count->aggregate.aggregateFunction = 10;
  ValueAttributes result = check(count);
  EXPECT_EQ(result.valid, 1u);
  EXPECT_EQ(result.dataType, 0u);
  EXPECT_EQ(result.length, 10);
  EXPECT_EQ(messages(), Messages{});
}

TEST_F(FieldCheckTest, AReferenceRefusesAggregatesAndReportControls) {
  FieldDefinition* aggregate = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
  aggregate->kind = 0;
  FieldDefinition* control = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
  control->kind = 1;
  ValueAttributes result = fresh();
  // The third argument states what the first one points to: 1 for a field definition, as here, and
  // 2 for a NameReference, as in the next test.
  vh_check_field_reference(aggregate, &context_, 1, nullptr, &result);
  EXPECT_EQ(result.valid, 0u);
  // State 0 means not yet judged. The reference check refuses the aggregate by its kind before
  // handing it on, so the definition stays open for a check elsewhere.
  EXPECT_EQ(aggregate->check.checkState, 0);  // no field check ran
  vh_check_field_reference(control, &context_, 1, nullptr, &result);
  EXPECT_EQ(result.valid, 0u);
  EXPECT_EQ(messages(), (Messages{665, 667}));
}

// The lower-case "city" finds the field named CITY, so the match does not depend on case. The
// field is reachable only because it hangs from the task's layoutFields.
TEST_F(FieldCheckTest, AReferenceByNameFindsTheTasksField) {
  FieldDefinition* field = positional("CITY", 1, 0, 10);
  task_->layoutFields = field;
  NameReference* name = nullptr;
  vhsymref_new(&name, 4, "city");
  ValueAttributes result = fresh();
  vh_check_field_reference(name, &context_, 2, nullptr, &result);
  EXPECT_EQ(result.valid, 1u);
  EXPECT_EQ(result.length, 10);
  NameReference* unknown = nullptr;
  vhsymref_new(&unknown, 4, "TOWN");
  // The result still holds valid 1 from the first lookup, so this also shows that a failed lookup
  // clears it.
  vh_check_field_reference(unknown, &context_, 2, nullptr, &result);
  EXPECT_EQ(result.valid, 0u);
  EXPECT_EQ(messages(), (Messages{297}));
}

TEST_F(FieldCheckTest, OneFunctionUseIsReportedPerCheck) {
  ValueAttributes result = fresh();
  // Set to 1 beforehand so that the drop to 0 can be seen.
  result.valid = 1;
  // Two uses are flagged at once, yet a single 678 is expected: one message answers the whole
  // check, however many flags are set.
  result.usage = kUsagePageNumber | kUsageRecordNumber;
  vh_check_function_use(&result, nullptr);
  EXPECT_EQ(result.valid, 0u);
  EXPECT_EQ(messages(), (Messages{678}));
}

// Reduction needs the start and end field to be the same and both offsets to be 0. 3:0-3:0
// qualifies; an offset selects part of a field, 3 to 5 spans several, and end field 0 leaves the
// end open.
TEST_F(FieldCheckTest, OnlyOneWholeDelimitedFieldIsWrittenReduced) {
  struct Case {
    int32_t startField, startOffset, endField, endOffset;
    bool reduced;
  } cases[] = {
      {3, 0, 3, 0, true},    // the third field
      {3, 2, 3, 5, false},   // bytes 2 to 5 of it
      {3, 0, 5, 0, false},   // the third to the fifth field
      {3, 0, 0, 0, false},   // the third field to the end of the record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startField << ":" << c.startOffset << "-"
                                    << c.endField << ":" << c.endOffset);
    FieldDefinition* field = nullptr;
    vh_new_layout_field(&field);
    named(field, "D");
    vh_new_delimited_position(&field->layout.positionPart);
    auto& d = field->layout.positionPart->delimited;
    d.startField = c.startField;
    d.startOffset = c.startOffset;
    d.endField = c.endField;
    d.endOffset = c.endOffset;
    const ValueAttributes result = check(field);
    // An assertion that stops the test, because the attributes of a refused field say nothing
    // about reduction.
    ASSERT_EQ(result.valid, 1u);
    EXPECT_EQ(vhorfln_needs_reduced_value(&result), c.reduced);
  }
  const ValueAttributes positionalResult = check(positional("P", 1, 0, 8));
  EXPECT_FALSE(vhorfln_needs_reduced_value(&positionalResult));
  EXPECT_EQ(messages(), Messages{});
}

// A number of 0 is refused with 503. A number of 3 is stored as both start and end, which selects
// exactly the third field. Type 16 is accepted for a delimited field, type 6 is refused with 998.
TEST_F(FieldCheckTest, DelimitedFieldsOfTheCallInterface) {
  PositionPart* part = nullptr;
  vh_new_delimited_position(&part);
  EXPECT_EQ(vh_check_delimited_number(part, 1, nullptr, 0), 0);
  EXPECT_EQ(vh_check_delimited_number(part, 1, nullptr, 3), 1);
  EXPECT_EQ(part->delimited.startField, 3);
  EXPECT_EQ(part->delimited.endField, 3);
  EXPECT_EQ(vh_check_delimited_type(part, 1, nullptr, 16), 1);
  EXPECT_EQ(vh_check_delimited_type(part, 1, nullptr, 6), 0);
  EXPECT_EQ(messages(), (Messages{503, 998}));
}

}  // namespace

namespace {

class SummaryCheckTest : public FieldCheckTest {
 protected:
  // The default function 2 is TOTAL, and referenceKind 1 marks the field pointer as a definition
  // rather than a name.
  SummaryFieldEntry* entry(FieldDefinition* field, int32_t function = 2) {
    auto* item = static_cast<SummaryFieldEntry*>(vhgtmps(sizeof(SummaryFieldEntry)));
    item->field = field;
    item->referenceKind = 1;
    item->function = function;
    item->positioned = 1;
    return item;
  }
  // Links the entries in the order given, through a pointer to the last next link, and runs the
  // summary check without a list of available fields.
  int checkAll(std::initializer_list<SummaryFieldEntry*> items) {
    SummaryFieldEntry* head = nullptr;
    SummaryFieldEntry** tail = &head;
    for (SummaryFieldEntry* item : items) {
      *tail = item;
      tail = &item->next;
    }
    // A new, empty position list for each call keeps the byte ranges of one case from colliding
    // with those of the next.
    SummaryPositionNode* positions = nullptr;
    return vh_check_summary_fields(head, &context_, 0, nullptr, &positions);
  }
};

// Bytes 1-4 and 3-6 share bytes 3 and 4 and give 433, while 1-4 and 5-8 only touch. Four bits are
// enough to occupy byte 2 against a field that covers it.
TEST_F(SummaryCheckTest, SummarizedFieldsMustNotOverlap) {
  struct Case {
    const char* what;
    FieldDefinition* first;
    FieldDefinition* second;
    int valid;
  } cases[] = {
      {"bytes 1-4 and 3-6", positional("A", 1, 9, 4), positional("B", 3, 9, 4), 0},
      {"bytes 1-4 and 5-8", positional("A", 1, 9, 4), positional("B", 5, 9, 4), 1},
      {"4 bits at bit 1 of byte 2 and byte 2", bitField("A", 2, 1, 4), positional("B", 2, 9, 1),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first field is summed with MAXIMUM when its subKind is 0 and with TOTAL otherwise. The
    // cases expect 433 alone, so the function must not draw a 432 of its own.
    const int32_t function = c.first->layout.positionPart->subKind == 0 ? 4 : 2;
    EXPECT_EQ(checkAll({entry(c.first, function), entry(c.second)}), c.valid);
    EXPECT_EQ(messages(), c.valid == 1 ? Messages{} : Messages{433});
  }
}

// Under an input reformat, summed fields overlap where the reshaped records hold them: a field
// kept on its own lies apart from the kept field it is read inside of, one kept only inside
// another stays within it.
TEST_F(SummaryCheckTest, FieldsOfReshapedRecordsOverlapWhereTheRecordsHoldThem) {
  // As read, whole covers bytes 1-4, part lies inside it at 3-4 and after follows at 5-6.
  FieldDefinition* whole = positional("W", 1, 9, 4);
  FieldDefinition* part = positional("P", 3, 9, 2);
  FieldDefinition* after = positional("A", 5, 9, 2);
  struct Kept {
    FieldDefinition* field;
    int32_t at;  // 0-based byte in the reshaped record
  };
  struct Case {
    const char* what;
    std::vector<Kept> kept;
    FieldDefinition* second;  // summed with whole
    int valid;
  };
  // In the first case whole fills bytes 0-3 and part 4-5, so they lie apart although they overlap
  // in the input. In the third, part exists only at bytes 2-3 inside whole and gives 433. That
  // refusal does not spoil whole for the fourth case, since overlap is judged per call.
  const Case cases[] = {
      {"a field inside another, kept on its own after it", {{whole, 0}, {part, 4}}, part, 1},
      {"a field inside another, kept on its own before it", {{part, 0}, {whole, 2}}, part, 1},
      {"a field kept only inside another", {{whole, 0}}, part, 0},
      {"fields apart as read, kept in the other order", {{after, 0}, {whole, 2}}, after, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sized in advance because the elements point to one another; growing the vector later could
    // move them and break the links.
    std::vector<PlacedReformatField> placed(c.kept.size());
    std::vector<FieldDefinition*> available;
    for (size_t i = 0; i < c.kept.size(); ++i) {
      placed[i] = PlacedReformatField{c.kept[i].field, nullptr, 0, c.kept[i].at, 0, 0,
                                      i + 1 < c.kept.size() ? &placed[i + 1] : nullptr};
      placed[i].length = c.kept[i].field->layout.positionPart->positional.length;
      available.push_back(c.kept[i].field);
    }
    if (std::find(available.begin(), available.end(), c.second) == available.end())
      available.push_back(c.second);  // within a kept field: the reshaped records hold it
    // The list is passed without a count, so the null pointer marks its end.
    available.push_back(nullptr);
    InputReformat reformat{};
    reformat.fields = placed.data();
    SummaryFieldEntry* first = entry(whole);
    first->next = entry(c.second);
    SummaryPositionNode* positions = nullptr;
    // The placing function and the reformat passed with it replace the input positions by those in
    // the reshaped record.
    EXPECT_EQ(vh_check_summary_fields(first, &context_, 1, available.data(), &positions,
                                      &vh_input_reformat_summary_place, &reformat),
              c.valid);
    EXPECT_EQ(messages(), c.valid == 1 ? Messages{} : Messages{433});
  }
}

// Single-entry lists rule out any overlap, so what decides is the type and function alone: two
// refusals with 432, while MAXIMUM of a text adds no message.
TEST_F(SummaryCheckTest, FieldsThatCannotBeSummarized) {
  EXPECT_EQ(checkAll({entry(positional("L", 1, 21, 8))}), 0);  // a large object
  EXPECT_EQ(checkAll({entry(positional("T", 1, 0, 8), 6)}), 0);  // AVERAGE of a text
  EXPECT_EQ(checkAll({entry(positional("T", 1, 0, 8), 4)}), 1);  // MAXIMUM of a text
  EXPECT_EQ(messages(), (Messages{432, 432}));
}

}  // namespace

namespace {

class TaskCheckTest : public FieldCheckTest {};

// The limit comes from the input's maxRecordLength. Both cases use the same task with a new key,
// so the second answer shows that the task is examined again and not remembered as valid.
TEST_F(TaskCheckTest, AKeyOutsideTheLongestRecordMakesTheTaskInvalid) {
  InputEntry* input = nullptr;
  vh_new_file_input(&input, nullptr);
  input->maxRecordLength = 80;
  task_->inputList.head = task_->inputList.tail = input;
  struct Case {
    int32_t length;
    int valid;
    Messages expected;
  } cases[] = {{80, 1, {}}, {81, 0, {331}}};
  for (const Case& c : cases) {
    KeyDefinition* key = nullptr;
    vh_new_key(&key);
    key->field = positional("", 1, 0, c.length);
    key->fieldReferenceKind = 1;
    task_->keys = key;
    EXPECT_EQ(vh_check_task_fields(task_), c.valid) << c.length;
    EXPECT_EQ(messages(), c.expected) << c.length;
  }
}

// Resolution 2 goes with a condition given by name. The second check must fail again, but without
// repeating 297.
TEST_F(TaskCheckTest, ASelectionNamingAnUnknownConditionIsReportedOnce) {
  NameReference* name = nullptr;
  vhsymref_new(&name, 7, "MISSING");
  OutputSelection* group = nullptr;
  vh_new_output_selection(&group);
  group->condition = name;
  group->resolution = 2;
  task_->taskSelections = group;
  EXPECT_EQ(vh_check_task_fields(task_), 0);
  EXPECT_EQ(vh_check_task_fields(task_), 0);
  EXPECT_EQ(messages(), (Messages{297}));
}

}  // namespace

namespace {

// Type 6 is packed, so the collating sequence draws 272. The second check returns the stored
// refusal without another message.
TEST_F(FieldCheckTest, ASequenceOnAFieldOtherThanCharacterIsRefused) {
  FieldDefinition* packed = positional("P", 1, 6, 4);
  packed->layout.positionPart->positional.collationKind = 1;
  CollatingSequenceDescriptor descriptor{};
  packed->layout.positionPart->positional.collatingSequence = &descriptor;
  EXPECT_EQ(check(packed).valid, 0u);
  EXPECT_EQ(check(packed).valid, 0u);
  EXPECT_EQ(messages(), (Messages{272}));
}

}  // namespace
