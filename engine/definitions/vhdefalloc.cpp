// Allocators of the definition records and the copies made from a template.
//
// Every record comes from the permanent area, which hands out zeroed blocks; only the defaults
// that are not 0 are set here. A copy from a template takes over exactly the words the copy
// rules name; locations, links and the parts a copy must own are the new entry's own.
#include "engine/definitions/vhdefalloc.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ColumnExtractionRecords.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/definitions/vhkeyset.h"
#include "engine/records/vhinf.h"

namespace {

// The zeroed block is only cast to the record type and no constructor runs, so a default written
// as a member initializer in a record would have no effect here. A default other than zero has to
// be assigned after this call.
template <class T>
T* permanent() {
  return static_cast<T*>(vhgtmps(static_cast<std::int64_t>(sizeof(T))));
}

// The common defaults of every source.
InputEntry* newInputCommon(int32_t sourceKind) {
  auto* entry = permanent<InputEntry>();
  entry->fieldSeparator = vh_new_default_separator();
  // A new source forms a group of one by pointing to itself, so the link is not null even before
  // other entries share a group.
  entry->expansionGroup = entry;
  entry->singleFile = 1;
  entry->sourceKind = sourceKind;
  return entry;
}

// The caller has to attach the part that fits the spec kind, because specPart is still null on
// return.
SourceSpecification* newSourceSpecification(int32_t specKind) {
  auto* spec = permanent<SourceSpecification>();
  spec->recordFormat = kFormatNotGiven;
  spec->skipBlank = 2;
  spec->specKind = specKind;
  return spec;
}

// The common defaults of every target.
OutputEntry* newOutputCommon(int32_t targetKind) {
  auto* entry = permanent<OutputEntry>();
  entry->fieldSeparator = vh_new_default_separator();
  entry->runWords[0] = 1;
  entry->targetKind = targetKind;
  return entry;
}

// Spec kind 1 goes with a TargetFilePart and 2 with a TargetBufferPart. copyTarget casts specPart
// on the strength of this number alone, so the kind and the attached part must agree.
TargetSpecification* newTargetSpecification(int32_t specKind) {
  auto* spec = permanent<TargetSpecification>();
  spec->recordFormat = kFormatNotGiven;
  spec->specKind = specKind;
  return spec;
}

TargetFilePart* newFileTargetPart() {
  auto* part = permanent<TargetFilePart>();
  part->organisation = 3;
  // With -1 as the start value, a size of 0 stored later can still be told from one that was not
  // touched.
  part->blockSize = -1;
  part->bucketSize = -1;
  part->partitionRole = 2;
  part->encoding = 9;
  return part;
}

// The receiving entry must already have its specification and file part, since both are written
// through without a null check. Target kind, spec kind and the list link are not taken over, so a
// new file target stays one whatever the model is.
void copyTarget(OutputEntry* to, const OutputEntry* from) {
  // Copying an entry onto itself would replace its separator record and clear its own engineFile
  // at the end.
  if (to == from) reportInternalError(__FILE__, __LINE__);
  to->hiddenFromSetTarget = from->hiddenFromSetTarget;
  to->dataSize = from->dataSize;
  to->maxRecordLength = from->maxRecordLength;
  to->minRecordLength = from->minRecordLength;
  to->separatorMode = from->separatorMode;
  if (from->fieldSeparator != nullptr) {
    // The copy gets its own separator record, so a later change of kind or length in one target
    // leaves the other alone. The bytes themselves stay shared.
    auto* separator = permanent<SeparatorText>();
    *separator = *from->fieldSeparator;
    to->fieldSeparator = separator;
  } else {
    // A model without a separator also removes the one-blank default that newOutputCommon gave the
    // new entry.
    to->fieldSeparator = nullptr;
  }
  to->recordNumber = from->recordNumber;
  to->addressOutput = from->addressOutput;
  to->reportDefinition = from->reportDefinition;
  to->bufferIo = from->bufferIo;
  // Both selection words are taken together so that they keep describing the same list; the
  // selections are not duplicated.
  to->selections = from->selections;
  to->lastSelection = from->lastSelection;
  to->reformatItemCount = from->reformatItemCount;
  to->reformat = from->reformat;
  for (int i = 0; i < 3; ++i) to->outputSetupWords[i] = from->outputSetupWords[i];
  to->outputSetupData = from->outputSetupData;
  // This also replaces the 1 that newOutputCommon put into the first word.
  for (int i = 0; i < 8; ++i) to->runWords[i] = from->runWords[i];

  const TargetSpecification* model = from->targetSpecification;
  // With a caller-fetched model (target kind 1), or one without a specification, the copy ends
  // here and the new target keeps its default specification, for example the record format not
  // given.
  if (from->targetKind != 2 || model == nullptr) return;
  TargetSpecification* spec = to->targetSpecification;
  spec->recordFormat = model->recordFormat;
  // The terminator gets its own ByteText, so vh_clear_byte_text_tail on one target does not drop
  // the tail of the other.
  vh_copy_byte_text(model->recordTerminator, &spec->recordTerminator);
  spec->targetFlags = model->targetFlags;
  spec->alignment = model->alignment;
  spec->rdwSize = model->rdwSize;
  // For spec kind 2 the part is a TargetBufferPart, which must not be read as a file part; the new
  // target then keeps the defaults from newFileTargetPart.
  if (model->specKind != 1 || model->specPart == nullptr) return;
  auto* file = static_cast<TargetFilePart*>(spec->specPart);
  *file = *static_cast<const TargetFilePart*>(model->specPart);
  // The assignment above brought the model's engineFile along, so it has to be cleared afterwards,
  // or two targets would refer to one engine file.
  file->engineFile = nullptr;
}

}  // namespace

// Each call makes a fresh record, so entries do not share their default separator. The length must
// match the bytes, here 1 for one blank.
SeparatorText* vh_new_default_separator() {
  auto* separator = permanent<SeparatorText>();
  separator->separatorKind = 0;
  separator->bytes = " ";
  separator->length = 1;
  separator->encoding = 8;
  return separator;
}

// File sources do not pass through newInputCommon; vhinf_init_file_part sets them up, so a default
// added there does not reach them. The model is applied after the defaults, and vhaddinf passes
// null when the task has no source yet.
void vh_new_file_input(InputEntry** out, const InputEntry* model) {
  auto* entry = permanent<InputEntry>();
  vhinf_init_file_part(entry, permanent<SourceSpecification>(), permanent<FileSourcePart>());
  if (model != nullptr) vhinf_copy_file_part(entry, model);
  *out = entry;
}

void vh_new_database_input(InputEntry** out) {
  InputEntry* entry = newInputCommon(2);
  SourceSpecification* spec = newSourceSpecification(2);
  spec->specPart = permanent<OtherSourcePart>();
  entry->sourcePart = spec;
  *out = entry;
}

// Here sourcePart points directly to a CallerSourcePart, while sources of kind 2 have a
// SourceSpecification there. Check the source kind before casting.
void vh_new_caller_input(InputEntry** out) {
  InputEntry* entry = newInputCommon(1);
  auto* part = permanent<CallerSourcePart>();
  part->callerFormat = 9;
  entry->sourcePart = part;
  *out = entry;
}

void vh_new_file_output(OutputEntry** out, const OutputEntry* model) {
  OutputEntry* entry = newOutputCommon(2);
  TargetSpecification* spec = newTargetSpecification(1);
  spec->specPart = newFileTargetPart();
  // The specification and its file part must be in place before copyTarget runs, because it fills
  // them in rather than making them.
  entry->targetSpecification = spec;
  if (model != nullptr) copyTarget(entry, model);
  *out = entry;
}

void vh_new_procedure_output(OutputEntry** out) {
  OutputEntry* entry = newOutputCommon(2);
  TargetSpecification* spec = newTargetSpecification(2);
  spec->specPart = permanent<TargetBufferPart>();
  entry->targetSpecification = spec;
  *out = entry;
}

// No specification is attached, so targetSpecification stays null and readers must test for that,
// as copyTarget does.
void vh_new_caller_output(OutputEntry** out) { *out = newOutputCommon(1); }

void vh_new_layout_field(FieldDefinition** out) {
  auto* field = permanent<FieldDefinition>();
  field->kind = 2;
  *out = field;
}

void vh_new_value_field(FieldDefinition** out) {
  auto* field = permanent<FieldDefinition>();
  field->kind = 3;
  field->value.dataType = 12;
  // Digits and decimals start at -1, which keeps an explicit 0, such as no decimals, distinct from
  // the default.
  field->value.digits = -1;
  field->value.decimals = -1;
  field->value.processingType[0] = 12;
  field->value.processingType[1] = 12;
  field->value.nullHandlingMode = 1;
  field->value.codeWord = 9;
  field->check.requiredType = 12;
  *out = field;
}

void vh_new_positional_position(PositionPart** out) {
  auto* part = permanent<PositionPart>();
  // The sub kind tells which part of the record got its defaults: 1 for positional, 2 for
  // delimited.
  part->subKind = 1;
  part->level = 1;
  part->positional.dataType = 12;
  part->positional.digits = -1;
  part->positional.decimals = -1;
  part->positional.encoding = 9;
  *out = part;
}

void vh_new_delimited_position(PositionPart** out) {
  auto* part = permanent<PositionPart>();
  part->subKind = 2;
  part->level = 1;
  part->delimited.digits = -1;
  part->delimited.decimals = -1;
  // The data type starts at 0 here but at 12 for a positional position.
  part->delimited.dataType = 0;
  part->delimited.encoding = 9;
  *out = part;
}

void vh_new_field_format(FieldFormat** out) {
  auto* format = permanent<FieldFormat>();
  format->formatState = 1;
  *out = format;
}

// The defaults are kept in vh_key_init. vh_add_key does not reset the key's next link, so the link
// must be null when a single key is appended.
void vh_new_key(KeyDefinition** out) {
  auto* key = permanent<KeyDefinition>();
  vh_key_init(key);
  *out = key;
}

// An allocator with no assignments, like this one, leaves its record entirely zero; a new default
// other than zero belongs in its body.
void vh_new_condition_node(ConditionNode** out) { *out = permanent<ConditionNode>(); }

void vh_new_condition_operand(ConditionOperand** out) {
  auto* operand = permanent<ConditionOperand>();
  operand->repeatCount = 1;
  *out = operand;
}

void vh_new_named_condition(NamedCondition** out) { *out = permanent<NamedCondition>(); }

void vh_new_value_node(ValueNode** out) {
  auto* node = permanent<ValueNode>();
  node->referenceKind = 2;
  *out = node;
}

void vh_new_value_spec(ValueSpec** out) { *out = permanent<ValueSpec>(); }

void vh_new_small_node(ArithmeticNode** out) { *out = permanent<ArithmeticNode>(); }

void vh_new_derived_field_part(ConditionalValue** out) { *out = permanent<ConditionalValue>(); }

void vh_new_output_selection(OutputSelection** out) { *out = permanent<OutputSelection>(); }

void vh_new_selection_item(SelectionItem** out) { *out = permanent<SelectionItem>(); }

ReformatSpec* vh_new_reformat_spec() { return permanent<ReformatSpec>(); }

void vh_new_layout_item(LayoutItem** out) { *out = permanent<LayoutItem>(); }

void vh_new_join_side(JoinSide** out) { *out = permanent<JoinSide>(); }

void vh_new_join_spec(JoinSpec** out) { *out = permanent<JoinSpec>(); }

void vh_new_collating_descriptor(CollatingSequenceDescriptor** out) {
  *out = permanent<CollatingSequenceDescriptor>();
}

void vh_new_locale_collating_descriptor(CollatingSequenceDescriptor** out) {
  auto* descriptor = permanent<CollatingSequenceDescriptor>();
  descriptor->sequenceKind = 4;
  *out = descriptor;
}

ScaleValue* vh_new_scale_value() {
  auto* value = permanent<ScaleValue>();
  // The zeroed block would give a scale of 0.0, so the neutral factor 1.0 has to be stored.
  value->scale = 1.0;
  return value;
}

void vh_new_word(int32_t** out) { *out = permanent<int32_t>(); }

void vh_new_sequence_item(SequenceItem** out) { *out = permanent<SequenceItem>(); }

void vh_new_heading_text(HeadingText** out) { *out = permanent<HeadingText>(); }

void vh_new_database_source_spec(DatabaseSourceSpec** out) {
  auto* spec = permanent<DatabaseSourceSpec>();
  spec->defaultedWord = 1;
  *out = spec;
}

void vh_new_connection_spec(ConnectionSpec** out) { *out = permanent<ConnectionSpec>(); }

void vh_new_database_input_item(DatabaseInputItem** out) {
  auto* item = permanent<DatabaseInputItem>();
  item->encoding = 9;
  item->treatAs = 9;
  *out = item;
}

void vh_new_column_extraction(ColumnExtraction** out) {
  auto* column = permanent<ColumnExtraction>();
  column->treatAs = 9;
  *out = column;
}

void vh_new_column_extraction_table(ColumnExtractionTable** out) {
  *out = permanent<ColumnExtractionTable>();
}

void vh_new_documentation_record(DocumentationRecord** out) {
  *out = permanent<DocumentationRecord>();
}

void vh_new_mask_holder(MaskHolder** out) {
  auto* holder = permanent<MaskHolder>();
  holder->secondWord = -1;
  *out = holder;
}

void vh_new_log_option_pair(LogOptionPair** out) { *out = permanent<LogOptionPair>(); }

void vh_new_mask_node(MaskNode** out) { *out = permanent<MaskNode>(); }

void vh_new_occurrence_dimension(OccurrenceDimension** out) {
  *out = permanent<OccurrenceDimension>();
}

void vh_new_sequence_spec(SequenceSpec** out) { *out = permanent<SequenceSpec>(); }

void vh_new_report_settings(ReportSettings** out) {
  auto* settings = permanent<ReportSettings>();
  // As with the sizes of a file target, -1 leaves 0 usable as a given value; settings not assigned
  // here start at 0.
  settings->pageLength = -1;
  settings->pageStart = -1;
  settings->columnSpacing[0] = -1;
  settings->columnSpacing[1] = -1;
  *out = settings;
}

void vh_new_special_key(SpecialKey** out) {
  auto* key = permanent<SpecialKey>();
  key->specialState = 1;
  *out = key;
}

void vh_new_extraction_spec(ExtractionSpec** out) {
  auto* spec = permanent<ExtractionSpec>();
  // Extraction specs start at encoding 8, like separators and text list nodes, whereas positions
  // and database input items start at 9.
  spec->encoding = 8;
  *out = spec;
}

void vh_new_summary_item(SummaryItem** out) {
  auto* item = permanent<SummaryItem>();
  item->words[0] = 2;
  item->words[1] = 1;
  *out = item;
}

// vh_copy_byte_text does not come through here: its copy takes the state of the source text, not
// this 1.
void vh_new_byte_text(ByteText** out) {
  auto* text = permanent<ByteText>();
  text->state = 1;
  *out = text;
}

void vh_new_text_list_node(TextListNode** out) {
  auto* node = permanent<TextListNode>();
  node->encoding = 8;
  *out = node;
}

// A new item counts as one line, not none, until the caller changes it.
void vh_new_line_item(LineItem** out) {
  auto* item = permanent<LineItem>();
  item->lineKind = 1;
  item->lineCount = 1;
  *out = item;
}
