// Allocators of the definition records.
//
// Each record comes zeroed from the invocation's permanent area and gets the defaults its record
// lists; allocation failure ends the run inside the memory area, so none of these returns an
// error. Each stores the new record through its first argument unless it returns it.
#pragma once

#include <cstdint>

struct InputEntry;
struct OutputEntry;
struct FieldDefinition;
struct PositionPart;
struct FieldFormat;
struct KeyDefinition;
struct ConditionNode;
struct ConditionOperand;
struct NamedCondition;
struct ValueNode;
struct ValueSpec;
struct ArithmeticNode;
struct ConditionalValue;
struct OutputSelection;
struct SelectionItem;
struct ReformatSpec;
struct LayoutItem;
struct JoinSide;
struct JoinSpec;
struct CollatingSequenceDescriptor;
struct ScaleValue;
struct SequenceItem;
struct SequenceSpec;
struct HeadingText;
struct DatabaseSourceSpec;
struct ConnectionSpec;
struct DatabaseInputItem;
struct ColumnExtraction;
struct ColumnExtractionTable;
struct DocumentationRecord;
struct MaskHolder;
struct MaskNode;
struct LogOptionPair;
struct OccurrenceDimension;
struct ReportSettings;
struct SpecialKey;
struct ExtractionSpec;
struct SummaryItem;
struct ByteText;
struct TextListNode;
struct LineItem;
struct SeparatorText;

// A file source (source kind 2, spec kind 1) with its defaults; with a template, a copy of it.
void vh_new_file_input(InputEntry** out, const InputEntry* model);
// A database, SAP or buffer source (source kind 2, spec kind 2).
void vh_new_database_input(InputEntry** out);
// A source of records supplied by the caller (source kind 1).
void vh_new_caller_input(InputEntry** out);
// A file target (target kind 2, spec kind 1); with a template, a copy of it.
void vh_new_file_output(OutputEntry** out, const OutputEntry* model);
// A buffer, writer or database target (target kind 2, spec kind 2).
void vh_new_procedure_output(OutputEntry** out);
// A target whose records the caller fetches (target kind 1).
void vh_new_caller_output(OutputEntry** out);

void vh_new_layout_field(FieldDefinition** out);
void vh_new_value_field(FieldDefinition** out);
void vh_new_positional_position(PositionPart** out);
void vh_new_delimited_position(PositionPart** out);
void vh_new_field_format(FieldFormat** out);
void vh_new_key(KeyDefinition** out);
void vh_new_condition_node(ConditionNode** out);
void vh_new_condition_operand(ConditionOperand** out);
void vh_new_named_condition(NamedCondition** out);
void vh_new_value_node(ValueNode** out);
// A value of an expression (permanent area), its first word 0; the caller sets its kind and node.
void vh_new_value_spec(ValueSpec** out);
void vh_new_small_node(ArithmeticNode** out);
void vh_new_derived_field_part(ConditionalValue** out);
void vh_new_output_selection(OutputSelection** out);
void vh_new_selection_item(SelectionItem** out);
ReformatSpec* vh_new_reformat_spec();
void vh_new_layout_item(LayoutItem** out);
void vh_new_join_side(JoinSide** out);
void vh_new_join_spec(JoinSpec** out);
void vh_new_collating_descriptor(CollatingSequenceDescriptor** out);
// A descriptor of the locale's collating sequence (sequence kind 4).
void vh_new_locale_collating_descriptor(CollatingSequenceDescriptor** out);
ScaleValue* vh_new_scale_value();

void vh_new_word(int32_t** out);
void vh_new_sequence_item(SequenceItem** out);
void vh_new_heading_text(HeadingText** out);
void vh_new_database_source_spec(DatabaseSourceSpec** out);
void vh_new_connection_spec(ConnectionSpec** out);
void vh_new_database_input_item(DatabaseInputItem** out);
// A column of a column extraction: no alias, nullability 0, no field, treat-as 9.
void vh_new_column_extraction(ColumnExtraction** out);
void vh_new_column_extraction_table(ColumnExtractionTable** out);
void vh_new_documentation_record(DocumentationRecord** out);
void vh_new_mask_holder(MaskHolder** out);
void vh_new_log_option_pair(LogOptionPair** out);
void vh_new_mask_node(MaskNode** out);
void vh_new_occurrence_dimension(OccurrenceDimension** out);
void vh_new_sequence_spec(SequenceSpec** out);
void vh_new_report_settings(ReportSettings** out);
void vh_new_special_key(SpecialKey** out);
void vh_new_extraction_spec(ExtractionSpec** out);
void vh_new_summary_item(SummaryItem** out);
void vh_new_byte_text(ByteText** out);
void vh_new_text_list_node(TextListNode** out);
void vh_new_line_item(LineItem** out);
// The default field separator: kind 0, the one byte " ", encoding 8.
SeparatorText* vh_new_default_separator();
