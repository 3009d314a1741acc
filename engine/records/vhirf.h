// Input reformats: the task-level /REFORMAT that keeps only the listed fields of every input
// record (and, with RECORDNUMBER, the record's number), packed one after another in list order.
//
// vhirfln lays the list out, vhirfmi makes the per-input reformats of a run, and the record
// path reshapes each batch of cut records with vh_reformat_input_records before the records are
// selected and stored. Every later reference to a kept field (keys, conditions, output items,
// summarised totals) is taken at its place in the reshaped record (vh_input_reformat_bind_side,
// vh_input_reformat_moved_field); a reference to a field the reformat does not keep is message
// 317. Delimited fields, which stand after the positional ones, are found in each record as read
// by its input's delimiters. One alone runs from its place to the end of the reshaped record and
// is read there as a field without a length; several stay delimited: each is written as it
// stands in the record as read, the input's separator between them, and read from the first's
// place on by the input's delimiters (the input's descriptor with that start, `reshaped`). A
// part of a field or a range of fields kept among them is one field there too: its value (read
// without enclosing characters) is enclosed again by the input's first enclosing pair, closing
// characters doubled, when it holds the separator or an enclosing character; from records
// without enclosing characters a range kept last stays the fields it spans (each input's own
// form when only some inputs have enclosing characters). A delimited array (a field that
// repeats, or a repeated group) is all of its fields there, each written as it stands, so the
// fields within it (its occurrences, a group's members) are read there as many fields apart as
// in the records read; a field the records lack is written empty. Fields of
// blank-separated records are written as they stand, each after the first with the run of
// blanks that separated it, so only whole fields kept in the records' order can be read again.
#pragma once

#include <cstdint>

#include "engine/fields/RecordInstance.h"

struct DelimitedScanInfo;
struct FieldDefinition;
struct FieldProcessingInfo;
struct FieldResolutionContext;
struct InputEntry;
struct LayoutItem;
struct ProcessingContext;
struct RecordProcessingDescriptor;
struct ReformatInputDescriptor;
struct SummaryPositionNode;
struct TaskDefinition;

// One field of an input reformat at its place in the reshaped record.
struct PlacedReformatField {
  FieldDefinition* field;
  void* messageContext;
  int32_t length;      // bytes; bits for a bit field
  int32_t byteOffset;
  int32_t bitOffset;   // 0-7
  int32_t bitField;    // 1: a bit field
  PlacedReformatField* next;
  // A value field: its description on the input side, by which its step writes it (the type,
  // length and format of the bytes the reshaped record holds); none for other fields.
  const FieldProcessingInfo* described;
};

// The reformat of one input of a run. The entry, the field list and the record-number cell are
// shared by the inputs; the work buffer the reshaped records are built in is the input's own.
struct InputReformat {
  ReformatInputDescriptor* entry;
  PlacedReformatField* fields;
  int32_t shortest;             // the shortest reshaped record (a field of varying length last)
  int32_t longest;
  double* numbered;             // records numbered so far, over the inputs in order
  int32_t input;                // the input's index: its delimiters find its delimited fields
  char* work;                   // the reshaped records of the batch being cut
  int64_t workSize;
  ValueEvaluationState state;
  // Several delimited fields kept: how the input's records are read as they are cut, and how
  // the reshaped records are (the same delimiters, fields counted from the first one kept);
  // none otherwise.
  const DelimitedScanInfo* asRead;
  DelimitedScanInfo* reshaped;
  int32_t delimitedKept;        // delimited fields kept
  int32_t rangeLast;            // 1: a range kept last is written as it stands (no enclosing
                                // characters) and read as the fields it spans
  // A range kept last from inputs of which only some have enclosing characters: the fields
  // after its first that it spans in each input's reshaped records (0 where it is enclosed
  // again), by input, sourceCount of them; none when every input keeps it alike.
  const int32_t* spannedBySource;
  int32_t sourceCount;
  // Parts and ranges of delimited fields kept with others: the indices of their steps in the
  // entry (shared by the inputs), and how this input encloses them again (no marks: its
  // records have no enclosing characters, so a part never needs it). `marks` flags the bytes
  // that may make a value need enclosing: 2 an enclosing character, 1 the separator's first.
  const int32_t* partSteps;
  int32_t partCount;
  int32_t partLongest;          // the longest value of one such step, before enclosing
  uint8_t opening;
  uint8_t closing;
  const uint8_t* marks;
  // Records of two- or four-byte characters (width above 1): the enclosing pair, its opening
  // then its closing character of width bytes each; their marks are empty (a value needs
  // enclosing by whole characters, needsEnclosing).
  int32_t width;
  const uint8_t* widePair;
  char* enclosedWork;           // the enclosed values of the record being reshaped
  int64_t enclosedWorkSize;
};

// Lays out the fields of an input reformat list in order and answers the list of placed fields
// (none when nothing could be placed); *faults counts the items refused or faulty. Faults are
// messages of severity 32 (an unknown name is reported by the resolution): a side qualifier
// (863, the qualifier dropped), a variable-length field that is not last (328), an incomplete
// multiple field (577), a positional field after a delimited one (500), a field given twice
// (304, not placed again); when every item resolved, a nullable field (2083) and an item with a
// separator or enclosure of its own (1899). Bit fields are packed bit by bit, other fields start
// at a whole byte. Delimited fields one after another are accepted, parts of fields and ranges
// of fields among them. A value field takes the length of its description on the input side
// (what its reformat step writes; of varying length when its values vary), or without a side the
// length it declares.
PlacedReformatField* vhirfln(LayoutItem* items, FieldResolutionContext* context,
                             int32_t* faults, ProcessingContext* side = nullptr);

// The input reformats of a run: one per input of the list (count inputs), each from the
// default reformat, or none when there is no flag and no default reformat. Fields are read
// from the records as cut on inputSide. More inputs than count is an internal error.
InputReformat** vhirfmi(TaskDefinition* task, ProcessingContext* inputSide, int32_t flag,
                        int32_t inputCount, InputEntry* inputs, void* defaultReformat,
                        RecordProcessingDescriptor* block);

// Makes the reshaped records of reformats that keep several delimited fields delimited: each
// input's reformat reads its records by scans[i] (the input's descriptor) and writes its
// separator between the delimited fields, which the reshaped records' descriptor (a copy that
// counts fields from the first delimited field's place) finds again. Records without a
// separator string (blank-separated, or NONE) are written without a separator (each field of
// blank-separated records after the first brings its run of blanks); of them only whole fields
// kept in the records' order are taken, a range of whole fields after them last. Records without
// enclosing characters keep a range of fields kept last as the fields it spans; when only some
// inputs have enclosing characters, each keeps it in its own form and every reformat gets the
// fields it spans by input (spannedBySource). Fields of records without a separator string kept
// otherwise, and a range kept before other delimited fields from records without enclosing
// characters (its separators would split it), are refused as a field of varying length that is
// not last (328; the run ends with 77). The run stops (not built) for inputs without a
// delimited-record descriptor and kept parts or ranges in an encoding of several bytes a
// character. The longest reshaped record grows by the separators and by what enclosing the
// parts and ranges again may add. Nothing is done for other reformats.
void vh_input_reformat_delimiters(InputReformat** reformats, int32_t count,
                                  DelimitedScanInfo* const* scans);

// Enters every kept field of the reformat into the side at its place in the reshaped record, so
// that the side's keys, conditions and output items read the reshaped records; so are the
// task's other fields whose bytes lie wholly within a kept field (or whose fields lie within a
// kept delimited array), and the occurrences of kept arrays that the task's keys name. A named
// value field kept (a derived field, a date component) is read there as the bytes its step
// wrote, of the type its description gives, not computed again from fields the records no
// longer hold. A range kept last that inputs hold in two forms (spannedBySource) is one value
// per input, chosen by the record's input.
void vh_input_reformat_bind_side(const InputReformat* reformat, ProcessingContext* side,
                                 const TaskDefinition* task);

// A copy of a layout field at its place in the reshaped records (a kept delimited field as the
// bytes from its place to the record's end), or none when the records do not hold it; a range
// kept last that inputs hold in two forms, as the first input holds it. The copy lives in the
// general memory area.
FieldDefinition* vh_input_reformat_moved_field(const InputReformat* reformat,
                                               const FieldDefinition* field);

// Where the reshaped records hold a summarised positional or bit field: its node's position
// (and a bit field's bit) are moved there (a SummaryFieldPlace; place is the InputReformat). A
// field the records do not hold, and a delimited field, keep theirs.
void vh_input_reformat_summary_place(const void* place, const FieldDefinition* field,
                                     SummaryPositionNode* node);

// 1 when one positional field the reformat keeps holds the bytes of a positional field's
// occurrences in the records as read, the last lastShift bytes after the first, or a kept
// delimited array holds the fields of a delimited field's occurrences, the last lastShift
// fields after the first; the reshaped records then hold them as far apart. 0 otherwise.
int vh_input_reformat_holds_repeats(const InputReformat* reformat, const FieldDefinition* field,
                                    int64_t lastShift);

// 1 when the field is in the reshaped records (listed, its bytes within a listed positional
// field, or its fields within a listed delimited array), with its 0-based start there in *start
// (of a delimited field, the array's); else 0.
int vh_input_reformat_place_of(const InputReformat* reformat, const FieldDefinition* field,
                               int32_t* start);

// The fields of the reshaped records as a null-ended array: the kept fields and the task's
// other fields whose bytes lie wholly within a kept field.
FieldDefinition** vh_input_reformat_range(const InputReformat* reformat,
                                          const TaskDefinition* task);

// Issues 317 (severity 32) for every named record field of the side, and every key field of the
// task, that the reformat does not keep; answers the number of such fields.
int32_t vh_input_reformat_check_side(const InputReformat* reformat,
                                     const ProcessingContext* side, const TaskDefinition* task);

// Reshapes a batch of cut records: data[i] and lengths[i] are replaced by the reshaped record,
// built in the reformat's work buffer (valid until the next call). A record that would be
// longer than 65535 bytes is dropped with warning 224. Answers the records kept.
int32_t vh_reformat_input_records(InputReformat* reformat, RecordInstance* record,
                                  const unsigned char** data, int32_t* lengths, int32_t count);
