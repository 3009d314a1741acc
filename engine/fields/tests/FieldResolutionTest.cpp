// Field resolution: resolved copies per source field, side fields per (field, side), arrays
// folded in their copies, the sides' record lengths; and fields added to record descriptors.
#include "engine/fields/FieldResolution.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhsymb.h"
#include "engine/language/vhsymref.h"
#include "engine/records/vhinf.h"
#include "engine/fields/CorvanelValueId.h"
#include "engine/fields/FieldInitialization.h"
#include "engine/fields/FieldProperties.h"
#include "engine/fields/vhrecorddescriptorcreator.h"

namespace TALVANE_UNITY_ID {

// Checks the way from a field of a task to its value in a record. The task's resolution hands out
// one resolved copy per source field and one side field per field and side, and gives the same one
// on every request. A resolution context set up from the task carries the record lengths of the
// sides and the names of the files. A record descriptor, passed in a second kind of context
// together with the resolution, gets a value for a field at its first use, found again by an id
// made from the source field and the side.
class FieldResolutionTest : public DefinitionsTest {
 protected:
  // A positional layout field from the permanent area.
  FieldDefinition* positional(int32_t start, int32_t length, int32_t repeats = 0) {
    auto* part = static_cast<PositionPart*>(vhgtmps(sizeof(PositionPart)));
    *part = PositionPart{};
    part->subKind = 1;
    part->level = 1;
    part->positional.startPosition = start;
    part->positional.length = length;
    part->positional.dataType = 0;
    // A count of 0 is a field that does not repeat; its resolved copy can then share this part.
    part->positional.occurrenceCount = repeats;
    auto* field = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
    *field = FieldDefinition{};
    field->kind = 2;
    field->layout.positionPart = part;
    return field;
  }
};

TEST_F(FieldResolutionTest, ResolvedCopiesAndSideFields) {
  FieldResolutionImp* resolution = fieldresolution_of_task(task_);
  EXPECT_EQ(fieldresolution_of_task(task_), resolution);
  FieldDefinition* field = positional(3, 4);
  // Side 0 asks for the resolved copy itself, without a side field around it.
  FieldDefinition* copy = fieldresolution_resolve_side_field(resolution, field, 0, nullptr);
  EXPECT_NE(copy, field);
  // A second request must give the same pointer, since fields are told apart by address.
  EXPECT_EQ(fieldresolution_resolve_side_field(resolution, field, 0, nullptr), copy);
  EXPECT_EQ(fieldresolution_source_of(resolution, copy), field);
  EXPECT_EQ(copy->layout.positionPart, field->layout.positionPart);  // shared: no array

  const int32_t data[2] = {7, 9};
  // A side other than 0 gives a field of kind 5 whose parent is the shared resolved copy. Only the
  // side and its data belong to the side field, so both sides rest on one copy.
  FieldDefinition* side2 = fieldresolution_resolve_side_field(resolution, field, 2, data);
  EXPECT_EQ(side2->kind, 5);
  EXPECT_EQ(field_side(side2), 2);
  EXPECT_EQ(side2->side.parent, copy);
  EXPECT_EQ(side2->side.sideData[1], 9);
  EXPECT_EQ(field_layout_field(side2), copy);
  EXPECT_EQ(fieldresolution_resolve_side_field(resolution, field, 2, data), side2);
  FieldDefinition* side1 = fieldresolution_resolve_side_field(resolution, field, 1, nullptr);
  EXPECT_NE(side1, side2);
  // The source is found through both steps, side field to copy and copy to field. A field that was
  // never resolved answers itself, so callers may ask for any of the three.
  EXPECT_EQ(fieldresolution_source_of(resolution, side2), field);
  EXPECT_EQ(fieldresolution_source_of(resolution, field), field);

  // The copy of an array stands for the whole array; the task's field keeps its repeats.
  FieldDefinition* array = positional(1, 5, 4);
  FieldDefinition* arraySide = fieldresolution_resolve_side_field(resolution, array, 2, nullptr);
  // Four occurrences of 5 bytes fold into 20. This copy needs a position part of its own: folding
  // in a shared one would turn the task field's 5 into 20 as well.
  EXPECT_EQ(arraySide->side.parent->layout.positionPart->positional.length, 20);
  EXPECT_EQ(array->layout.positionPart->positional.length, 5);
  EXPECT_TRUE(field_is_array(array));
}

TEST_F(FieldResolutionTest, RecordLengthsOfTheSides) {
  FieldResolutionContext context;
  fieldresolutioncontext_init(&context);
  const int32_t lengths[3] = {100, 40, 60};
  // The context only points at the array, which therefore has to outlive it. Index 0 is the record
  // as a whole, and 1 and 2 are the sides.
  context.recordLengths = lengths;
  context.sideCount = 2;
  EXPECT_EQ(fieldresolutioncontext_record_length(&context, 0), 100);
  EXPECT_EQ(fieldresolutioncontext_record_length(&context, 2), 60);
  // Side 3 lies past sideCount, so the array is not read and the answer is 65535, the length used
  // when none is known.
  EXPECT_EQ(fieldresolutioncontext_record_length(&context, 3), 65535);
  context.defaultSide = 1;
  EXPECT_EQ(fieldresolutioncontext_side(&context), 1);
  // The default side counts only while no current side is set; once there is one, it wins.
  context.currentSide = 2;
  EXPECT_EQ(fieldresolutioncontext_side(&context), 2);
}

// A file source of the task's list with a path and a longest record length.
InputEntry* appendInput(InputList* list, const char* path, int32_t longest) {
  InputEntry* input = nullptr;
  vh_new_file_input(&input, nullptr);
  vhinf_set_name(input, path, static_cast<int32_t>(std::string(path).size()));
  input->maxRecordLength = longest;
  // The new entry is linked before the tail moves on to it; an empty list has no tail, so there
  // the entry becomes the head.
  if (list->tail != nullptr) list->tail->next = input; else list->head = input;
  list->tail = input;
  return input;
}

TEST_F(FieldResolutionTest, ContextSetUpFromATaskAndItsOutput) {
  struct Case {
    const char* what;
    bool join;
    int32_t sideLengths[2];
    int32_t sideCount;
    int32_t lengths[3];  // side 0, 1, 2
    const char* names[2];
  };
  // For a chain, side 0 gets the longest record of its files, max(80, 120) = 120. For a join the
  // lengths come from the task's joinSideLengths and not from the files' own 10: side 1 has 40,
  // while side 2, recorded as 0, counts as unknown and answers 65535.
  const Case cases[] = {
      {"two inputs", false, {0, 0}, 0, {120, 65535, 65535}, {"in.csv", nullptr}},
      {"a join", true, {40, 0}, 2, {65535, 40, 65535}, {"left.dat", "right.dat"}},
  };
  for (const Case& c : cases) {
    TaskDefinition* task = newTask();
    if (c.join) {
      for (int s = 0; s < 2; ++s) {
        auto* side = static_cast<JoinSide*>(vhgtmps(sizeof(JoinSide)));
        *side = JoinSide{};
        appendInput(&side->inputs, s == 0 ? "/data/left.dat" : "right.dat", 10);
        if (task->joinSidesTail != nullptr) task->joinSidesTail->next = side; else task->joinSides = side;
        task->joinSidesTail = side;
        task->joinSideLengths[s] = c.sideLengths[s];
      }
      task->joinSideCount = 2;
    } else {
      appendInput(&task->inputList, "/data/sub/in.csv", 80);
      appendInput(&task->inputList, "other.csv", 120);
    }
    FieldResolutionContext context;
    fieldresolutioncontext_setup(&context, task);
    EXPECT_EQ(context.task, task) << c.what;
    EXPECT_EQ(context.sideCount, c.sideCount) << c.what;
    for (int32_t side = 0; side < 3; ++side) {
      EXPECT_EQ(fieldresolutioncontext_record_length(&context, side), c.lengths[side])
          << c.what << " side " << side;
    }
    // There is one name per chain, that of its first file without the directories: one for the two
    // plain inputs, and two for the join, whose sides each have a chain.
    EXPECT_EQ(context.inputCount, c.join ? 2 : 1) << c.what;
    for (int i = 0; i < context.inputCount; ++i) {
      EXPECT_EQ(std::string(context.inputNames[i].data, static_cast<size_t>(context.inputNames[i].length)),
                c.names[i]) << c.what;
    }
    // A copy keeps its own lengths when the original goes.
    FieldResolutionContext copy;
    {
      FieldResolutionContext scratch = context;
      fieldresolutioncontext_copy(&scratch, &copy);
      // If the copy still pointed at the lengths inside scratch, it would now read -7. The copy
      // function therefore has to direct the pointer to the lengths it holds itself, which a plain
      // assignment of the struct does not do.
      scratch.ownLengths[0] = -7;
    }
    EXPECT_EQ(fieldresolutioncontext_record_length(&copy, 0), c.lengths[0]) << c.what;
    // This is the code before an output is named; setting one below replaces it by that output's
    // record format, 4.
    EXPECT_EQ(context.outputCode, 5);
  }

  FieldResolutionContext context;
  fieldresolutioncontext_setup_for_validation(&context, task_);
  EXPECT_EQ(context.defaultFieldEncoding, 8);
  EXPECT_NE(context.fileEncoding, 9);  // an input chain without sources reads as ASCII

  OutputEntry* output = nullptr;
  vh_new_file_output(&output, nullptr);
  auto* file = static_cast<TargetFilePart*>(output->targetSpecification->specPart);
  file->name = "/tmp/out/sorted.out";
  // The length is that of the whole path, 19 characters, and the context keeps only the 10 after
  // the last slash.
  file->nameLength = 19;
  output->targetSpecification->recordFormat = 4;
  fieldresolutioncontext_set_output(&context, output);
  EXPECT_EQ(std::string(context.outputName.data, static_cast<size_t>(context.outputName.length)),
            "sorted.out");
  EXPECT_EQ(context.outputCode, 4);
}

TEST_F(FieldResolutionTest, LayoutNamesAreLookedUpInTheResolutionsInvocation) {
  // The symbol table has to be set up before a name is defined in it.
  vhsymb_init();
  int32_t level = 1;
  // Defined in small letters and asked for in capitals below, so the lookup must ignore case.
  SymbolEntry* defined = vhsymb_define(3, "lay", nullptr, 0, &level);
  FieldResolutionImp* resolution = fieldresolution_of_task(task_);
  NameReference* name = nullptr;
  vhsymref_new(&name, 3, "LAY");
  // The chain of name parts has to end here, as the name has just one part.
  name->next = nullptr;
  SymbolEntry* found = nullptr;
  EXPECT_EQ(fieldresolution_resolve_layout_name(resolution, name, &found, 0), kSymbolFound);
  EXPECT_EQ(found, defined);
  NameReference* other = nullptr;
  vhsymref_new(&other, 5, "other");
  other->next = nullptr;
  EXPECT_EQ(fieldresolution_resolve_layout_name(resolution, other, &found, 0), kSymbolNotFound);
  // The earlier call left an entry in found, so a failed lookup has to clear it; otherwise the
  // caller could go on with the wrong symbol.
  EXPECT_EQ(found, nullptr);
  // Whatever invocation the lookup works in, the one that was current before must be current again
  // afterwards.
  EXPECT_EQ(vhinvocation_current(), handle_);
}

TEST_F(FieldResolutionTest, DelimitedValidationFlagOfTheInvocation) {
  EXPECT_EQ(vhinvocation_delimited_validation(), 0);
  ValidatedFieldsContainer fields;
  FieldDefinition* positionalField = positional(1, 2);
  // A set with only positional fields does not raise the flag by itself; with 0 passed it stays 0,
  // and with 1 passed it is set whatever the set holds.
  fields.fields.insert(positionalField);
  vhinvocation_set_delimited_validation(0, &fields);
  EXPECT_EQ(vhinvocation_delimited_validation(), 0);
  vhinvocation_set_delimited_validation(1, &fields);
  EXPECT_EQ(vhinvocation_delimited_validation(), 1);
  FieldDefinition* delimitedField = positional(1, 2);
  delimitedField->layout.positionPart->subKind = 2;
  fields.fields.insert(delimitedField);
  vhinvocation_set_delimited_validation(0, &fields);
  // The argument is 0, but the set now holds a delimited field, and that calls for the validation.
  EXPECT_EQ(vhinvocation_delimited_validation(), 1);
}

TEST_F(FieldResolutionTest, ValidatedFieldsAreKeptOnceAndTellDelimitedOnes) {
  FieldResolutionContext context;
  fieldresolutioncontext_init(&context);
  FieldDefinition* positionalField = positional(1, 2);
  // An initialized context has no container yet, so the first call makes it. The second adds the
  // same pointer to a set, and the size stays 1.
  validatedfields_add(&context, positionalField);
  validatedfields_add(&context, positionalField);
  ASSERT_NE(context.validatedFields, nullptr);
  EXPECT_EQ(context.validatedFields->fields.size(), 1u);
  EXPECT_FALSE(validatedfields_has_delimited(context.validatedFields));
  ValidatedFieldsContainer other;
  FieldDefinition* delimitedField = positional(1, 2);
  delimitedField->layout.positionPart->subKind = 2;
  other.fields.insert(delimitedField);
  validatedfields_merge(context.validatedFields, &other);
  // The merge works into the first container, which held no delimited field until then.
  EXPECT_TRUE(validatedfields_has_delimited(context.validatedFields));
  validatedfields_drop(&context);
  // Dropping also clears the pointer, so the context does not keep the address of a container that
  // is gone.
  EXPECT_EQ(context.validatedFields, nullptr);
}

TEST_F(FieldResolutionTest, FieldsAreAddedToADescriptorOnFirstUse) {
  RecordDescriptor* d = vhrecorddescriptorcreator_new_user(0, 0, 0, nullptr, nullptr, 25, 0);
  // With a descriptor given, the array of descriptors stays null and its count 0; the test of
  // several record types below uses the opposite form. The last two values are the side and the
  // record length.
  RecordDescriptorContext context{d, nullptr, 0, fieldresolution_of_task(task_), 1, 25};
  // A positional field at offset 10 without length: the rest of a 25-byte record.
  FieldDefinition* open = positional(11, 0);
  // The length is 0, so it is worked out from the record length: 25 - 10 = 15 bytes, which are
  // "abcdefghijklmno" in the record below.
  ValueDescriptor* value = fieldinit_field_value(open, d, &context);
  ASSERT_NE(value, nullptr);
  // The second request finds the value added by the first; adding it again would give one field
  // two values in the descriptor.
  EXPECT_EQ(fieldinit_field_value(open, d, &context), value);
  const std::string record = "0123456789abcdefghijklmno";
  const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
  std::unique_ptr<ProcessedRecordInformation> info(d->newProcessedRecordInformation());
  // The record is processed first, because the extraction is given the information that this step
  // fills.
  info->processRecord(bytes, 25);
  // The work area is empty, so the value has to be delivered without any scratch space.
  ValueSlice work{nullptr, 0};
  ValueSlice out{};
  ValueExtractionInformation how{};
  ASSERT_EQ(value->extractValue(bytes, 25, info.get(), work, out, how), ValueDescriptor::kFound);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), out.length), "abcdefghijklmno");
  // The same field on another side is another value.
  RecordDescriptorContext side2 = context;
  side2.side = 2;
  // The side is part of a value's identity, so the same field and descriptor give a second value
  // for side 2.
  EXPECT_NE(fieldinit_field_value(open, d, &side2), value);
}

// A record type that has no room for positional fields.
class RefusingType : public UserRecordDescriptorImp {
 public:
  // Answering false tells the caller that the field could not be placed in this record type, and
  // the type then counts as one without the field.
  bool addPositionalField(const ValueId&, uint32_t, const ValueFormat*) override { return false; }
};

// A field present only in the second of three record types: one value per type, chosen by the
// record's type; the first and third are missing values.
TEST_F(FieldResolutionTest, AFieldOfOneRecordTypeIsMissingInTheOthers) {
  RefusingType first;
  RefusingType third;
  // These two are made directly and not by the creator function, so their scanner is created by
  // hand.
  first.createDefaultScanner();
  third.createDefaultScanner();
  RecordDescriptor* second = vhrecorddescriptorcreator_new_user(1, 0, 0, nullptr, nullptr, 21, 0);
  RecordDescriptor* types[3] = {&first, second, &third};
  FieldDefinition* field = positional(1, 3);
  // A null descriptor with an array of three makes the call go through the record types one by
  // one.
  RecordDescriptorContext mixed{nullptr, types, 3, fieldresolution_of_task(task_), 0, 22};
  FieldProcessingInfo* info = fieldinit_processing_record(&mixed, field);
  ASSERT_NE(info, nullptr);
  ProcessingDescriptor* selector = info->valueDescriptor;
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->kind, kDescBySource);
  // Slot 1 holds the number of entries and slot 0 the entries, in the order of the record types.
  // The count is asserted because the three reads below depend on it.
  ASSERT_EQ(selector->slot[1].word, 3);
  auto** entries = static_cast<ProcessingDescriptor**>(selector->slot[0].pointer);
  // A type without the field gets a constant, which stands for the missing value; only the second
  // type reads from the record.
  EXPECT_EQ(entries[0]->kind, kDescConstant);
  EXPECT_NE(entries[1]->kind, kDescConstant);
  EXPECT_EQ(entries[2]->kind, kDescConstant);
  EXPECT_EQ(mixed.descriptor, nullptr);  // the context is restored
}

// Overlap is asked by the records' ids: fields sharing bytes overlap, apart ones do not, and a
// record that yields a field's null indicator is known by the indicator's id, not the field's.
TEST_F(FieldResolutionTest, OverlapOfRecordsAndTheIdsOfNullIndicators) {
  RecordDescriptor* d = vhrecorddescriptorcreator_new_user(0, 0, 0, nullptr, nullptr, 30, 0);
  RecordDescriptorContext context{d, nullptr, 0, fieldresolution_of_task(task_), 2, 30};
  FieldDefinition* a = positional(1, 4);
  FieldProcessingInfo* first = fieldinit_processing_record(&context, a);
  // The first field covers positions 1-4. This one covers 3-6 and shares 3 and 4 with it, while
  // the next covers 9-10 and shares none.
  FieldProcessingInfo* shared = fieldinit_processing_record(&context, positional(3, 4));
  FieldProcessingInfo* apart = fieldinit_processing_record(&context, positional(9, 2));
  ASSERT_TRUE(first != nullptr && shared != nullptr && apart != nullptr);
  EXPECT_EQ(first->field, a);
  EXPECT_TRUE(fieldinit_values_overlap(d, first, shared, &context));
  EXPECT_FALSE(fieldinit_values_overlap(d, first, apart, &context));

  // Only the value descriptor is replaced in this copy. The field in it is still a, so an id made
  // from the field alone would take the indicator for the field's own value.
  FieldProcessingInfo indicator = *first;
  indicator.valueDescriptor = vh_new_processing_descriptor(kDescNotNullFlag);
  indicator.valueDescriptor->slot[0].descriptor = first->valueDescriptor;
  // The call hands over a new id that the caller has to delete, hence the unique_ptr.
  std::unique_ptr<ValueId> plain(fieldinit_null_indicator_id(first, &context));
  std::unique_ptr<ValueId> wrapped(fieldinit_null_indicator_id(&indicator, &context));
  // The id is made from the source field and the context's side 2, not from the resolved copy, so
  // it can be built again from the task's own field.
  EXPECT_TRUE(plain->isEqual(CorvanelValueId(fieldresolution_source_of(context.resolution, a), 2)));
  // The indicator's id is of another class and holds the field's id inside; this keeps the two
  // apart although they speak of the same field.
  const auto* id = dynamic_cast<const CorvanelValueNullIndicatorId*>(wrapped.get());
  ASSERT_NE(id, nullptr);
  EXPECT_TRUE(id->getValueId().isEqual(*plain));
  EXPECT_FALSE(wrapped->isEqual(*plain));
  // The descriptor holds no indicator for the field: its bytes are not the field's.
  EXPECT_FALSE(fieldinit_values_overlap(d, &indicator, first, &context));
}

// Lengths of converted fields: a field of the record answers its place; other value records
// give their length, and again as maximum only when they keep the value in a buffer.
TEST_F(FieldResolutionTest, LengthsOfConvertedFieldValueRecords) {
  RecordDescriptor* d = vhrecorddescriptorcreator_new_user(0, 0, 0, nullptr, nullptr, 30, 0);
  RecordDescriptorContext context{d, nullptr, 0, fieldresolution_of_task(task_), 0, 30};
  FieldProcessingInfo* field = fieldinit_processing_record(&context, positional(5, 6));
  ASSERT_NE(field, nullptr);
  // Only the address matters: a slot that is not null says that the value is kept in a buffer.
  static char buffer[8];
  struct Case {
    int32_t kind;
    int bufferSlot;  // -1 none
    int32_t answered, first, count, length, maximum;
  };
  // Start position 5 gives first = 4, with the field's length 6. The other kinds do not answer a
  // place and give the 7 of their descriptor. Where the buffer is found depends on the kind: slot
  // 2 for converted and function values, slot 0 for fitted ones. With a buffer the maximum repeats
  // the 7, and without one it is 0.
  const Case cases[] = {
      {-1, -1, 1, 4, 0, 6, 0},           // the record's field, a fixed code-base value
      {kDescConverted, 2, 0, 0, 0, 7, 7},
      {kDescConverted, -1, 0, 0, 0, 7, 0},
      {kDescFunction, 2, 0, 0, 0, 7, 7},
      {kDescFitted, 0, 0, 0, 0, 7, 7},
      {kDescCut, -1, 0, 0, 0, 7, 0},
  };
  for (const Case& c : cases) {
    // Each case works on a fresh copy, because the value descriptor is replaced below and the
    // first case needs the original one.
    FieldProcessingInfo record = *field;
    if (c.kind >= 0) {
      record.valueDescriptor = vh_new_processing_descriptor(c.kind);
      record.valueDescriptor->length = 7;
      if (c.bufferSlot >= 0) record.valueDescriptor->slot[c.bufferSlot].pointer = buffer;
    }
    // None of the expected results is -9, so an output that the call leaves unwritten shows up,
    // even where 0 is expected.
    int32_t got[5] = {-9, -9, -9, -9, -9};
    vhinternalfieldtransformationinfo_get_lengths(&record, &got[0], &got[1], &got[2], &got[3],
                                                  &got[4]);
    EXPECT_EQ(got[0], c.answered) << c.kind;
    EXPECT_EQ(got[1], c.first) << c.kind;
    EXPECT_EQ(got[2], c.count) << c.kind;
    EXPECT_EQ(got[3], c.length) << c.kind;
    EXPECT_EQ(got[4], c.maximum) << c.kind;
  }
}

// Only a string constant gives its text: a number constant and a field reference do not.
TEST_F(FieldResolutionTest, TheTextOfAStringConstant) {
  ConditionOperand* string = nullptr;
  vh_new_condition_operand(&string);
  string->constantKind = 1;
  // A string constant keeps the address of its text in the first word and its length in the
  // second.
  string->valueWords[0] = reinterpret_cast<uintptr_t>("abc");
  string->valueWords[1] = 3;
  ConditionOperand* number = nullptr;
  vh_new_condition_operand(&number);
  number->constantKind = 3;
  // For a number the first word is the value itself. Read as a string it would be taken for an
  // address, so the constant's kind has to be checked before the words are used.
  number->valueWords[0] = 42;
  ValueSpec* reference = nullptr;
  vh_new_value_spec(&reference);
  reference->valueKind = 1;
  reference->node = string;
  CountedText text{};
  ASSERT_TRUE(valuereference_literal_text(reference, &text));
  EXPECT_EQ(std::string(text.data, static_cast<size_t>(text.length)), "abc");
  reference->node = number;
  EXPECT_FALSE(valuereference_literal_text(reference, &text));
  // The kind of the reference decides what its node is. With 0 the node is not a constant and must
  // not be read as one.
  reference->valueKind = 0;
  reference->node = positional(1, 2);
  EXPECT_FALSE(valuereference_literal_text(reference, &text));
  // A null reference is allowed and has no text.
  EXPECT_FALSE(valuereference_literal_text(nullptr, &text));
}

}  // namespace TALVANE_UNITY_ID
