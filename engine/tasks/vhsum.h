// Run services kept beside the summariser: moving one stored record with its length held to the
// layout's limits, the chains of record buffers of phase 1, the message of an error that does
// not stop the run, the operator's request to suspend the run, and the closing and deletion of
// the sort's work files at the end of a run.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/conversions/vharith.h"
#include "engine/tasks/vhSumExpansionBuffer.h"

struct CountedCounts;
struct CountedFigures;
struct CountedTerm;
struct ErrorFrame;
struct RecLevelProcInfo;
struct EngineFile;
struct NullBlankValue;

// The layout facts of the stored records a move reads.
struct RecordMoveLayout {
  int32_t prefixOffset;     // bytes from a stored record's start to its data
  int32_t minimumLength;    // of the data
  int32_t maximumLength;
  int32_t trailerLength;    // a trailer (length above 0, or a procedure) follows the data
  void* trailerProcedure;
};

// Moves the stored record whose data *cursor addresses to destination (the two may overlap):
// its prefix and its data clamped to the layout's limits (variable records by their 2-byte
// length, fixed ones by the processing side's record length). *cursor then addresses the data
// of the copy, destination + prefixOffset.
void vhsum_move_record(const RecLevelProcInfo* processing, const RecordMoveLayout* layout,
                       char* destination, char** cursor);

// Moves one stored record to destination through the run's record mover (handed the place the
// record's key address entry points to); answers the mover's result. Without a
// record-processing control the run stops with message 1402.
int vh_put_output_record(char* recordStart, char* destination);

// A chain of record buffers.
struct BufferChainSpecification {
  int64_t bufferSize;
  int64_t minimumSize;
  int32_t count;
};
struct BufferChainNode {
  char* start;
  int64_t size;
  char* cursor;
  int64_t counters[3];
  BufferChainNode* next;
};
// Builds count nodes in order, each buffer from the sort core's buffer allocator (aligned mode
// when aligned is set); a failing allocation raises 84. Count 0 gives no node.
void vh_buffer_chain_new(const BufferChainSpecification* specification, int aligned,
                         BufferChainNode** first);
// Frees every buffer and node and clears the pointer.
void vh_buffer_chain_free(BufferChainNode** first);

// Builds a message of severity 32 with count (type, pointer, length) inserts, attaches the
// calling thread's pending messages to it and issues it at once.
void vhmsg_new_with_inserts_sev32(int number, int count, ...);

// Before a copy, merge, join or aggregate run: a parallel run makes sure of the memory-area
// monitor (falling back to serial processing without it) and takes private memory; a run that is
// serial for want of that monitor gets performance warning 604.
void vh_check_parallel_resources();

// Non-zero when a stop of the run was asked for, or when the interrupt poll says the run must
// stop.
int vh_stop_requested();

// Stops the process group after messages 549 and 550 and answers 1 once it was continued; 0
// with warning 541 when it cannot be stopped.
int vh_suspend_on_request();

// A work file of the run and whether its owner wants it deleted.
struct WorkFileOwner {
  int32_t deleteFile;
};
struct WorkFileNode {
  EngineFile* file;
  WorkFileOwner* owner;
  int64_t size;
  WorkFileNode* next;
};
// Closes (and deletes where asked) every work file of the list. A file that cannot be closed or
// deleted gives warning 351 and the next file is still handled; a pending 77 travels on.
void vh_close_work_files(WorkFileNode* list);

// ---- Summaries of equal-keyed records -----------------------------------------------------------

struct KeyCompareContext;
struct TaskDefinition;

// The summariser's pass: over one sorted phase-1 load, or over the merged stream at the merge
// (where a group may span batches). Also the trace ids of their consistency stops.
constexpr int32_t VHSUM_INPHASE1 = 1;
constexpr int32_t VHSUM_INPHASE3 = 3;

// The pair of flags kept between batches; made on first use, released after a phase-1 batch and
// after a flush at the merge.
struct SummaryState {
  int32_t flushRequested;  // write the open summary record out with the next batch
  int32_t summaryOpen;     // a summary record is being accumulated
  int32_t plainTotalFields;  // 0 not yet asked; 1 every field a plain edited total, 2 not
};

// The fields that run to the record's end (SummaryField::toRecordEnd): a delimited field an input
// reformat kept last, taken without its enclosing characters, and a positional field without a
// length, taken as it stands.
constexpr uint32_t kRecordEndDelimited = 1;
constexpr uint32_t kRecordEndPositional = 2;

// One summarised field: where it lies in the record, its function, and the buffers the fold
// works in (allocated at set-up, so that a fold allocates nothing).
struct SummaryField {
  uint32_t function;        // 2 total, 4 maximum, 5 minimum, 6 average, 12 first, 13 last, 14 any
  uint32_t dataType;        // of the field
  int32_t position;         // 0-based byte of the record's data
  int32_t length;           // bytes (bit fields: the bytes their bits touch)
  int32_t bitOffset;        // bit fields: first bit in the first byte (0 the high-order bit)
  int32_t bitLength;        // bit fields: their bits; 0 for fields of whole bytes
  // Edited numerics: the integer and fraction digits the field is written with (-1 its own).
  struct {
    int32_t integerDigits;
    int32_t fractionDigits;
  } editInfo;
  uint32_t accumulatorType; // the field's own type, 16 summed as an exact decimal value, or
                            // the type it is summed in (inbound)
  int32_t accumulatorLength;
  // Bytes of an average's accumulated value the phase-1 average extension keeps (0: its
  // accumulatorLength): less for an edited numeric's sum carried in the key area, which phase 1
  // folds only while the sum fits.
  int32_t extensionRoom;
  AddRoutine combine;          // totals and averages, in the accumulator's type and length
  // A field summed in an accumulator of another type or length (averages widened, scientific
  // notation as doubles): the conversions of a value into it and of the result back into the
  // field (none when the field's own type and length serve).
  ConversionRoutine inbound;
  ConversionRoutine outbound;
  int (*compare)(const void* a, int32_t aLength, const void* b, int32_t bLength);
  const void* dateReader;   // minimums and maximums of datetimes: the reader of the field's
                            // mask (vh_datetime_key_parameter); they compare by date and time
  unsigned char* newValue;  // the value of the record being folded
  int32_t newLength;
  unsigned char* accumulated;  // the group's value so far
  int32_t accumulatedLength;
  unsigned char* sumResult;    // scratch of an addition, swapped in when the fold is accepted
  int32_t sumLength;
  double count;                // values folded into an average
  double newCount;             // values the record being folded adds (1, or an extension's)
  // With counters carried: the input sequence of the record that gave the value being folded
  // and of the one that gave the accumulated value (a first value keeps the lower, a last one
  // takes the higher).
  double newWeight;
  double keptWeight;
  int32_t compareResult;       // -1 take the new value, 1 keep the accumulated one
  // Fields without a fixed place (delimited fields) and fields that may be null.
  uint32_t variableField;      // the place is found in each record (delimitedWords)
  int32_t delimitedWords[6];   // start field, offset, no-blank; end field, offset, no-blank
  uint32_t delimitedSpan;      // the field spans several delimited fields: taken as it stands
  // A header field that the sources' headers place apart: delimitedWords of the same-named field
  // of each source's header (6 words per source, by the number its records carry), and 1 for a
  // source whose header lacks the name (its records hold the field empty, and a summary record
  // of such a source has no place for the folded value: newHeld and accumulatedHeld are 0).
  const int32_t* sourceWords;
  const uint8_t* sourceLacks;
  int32_t sourceWordCount;
  // A text that some sources hold as a delimited field and others at a fixed place (a header's
  // field beside XML sources of the same name): for each source its 0-based place and length
  // (two words), -1 for a source that holds it delimited (at sourceWords) or lacks it; none for
  // any other field. A value of a fixed place is taken without the pad bytes behind it, values
  // compare as texts padded with blanks, and the summary record's value is written as that
  // record holds the field: a delimited field as it stands, a fixed place filled with pad bytes
  // (a value longer than the place refuses the fold). newFixed and placeFixed say that the
  // record being folded and the summary record hold it at a fixed place.
  const int32_t* sourceFixed;
  uint8_t newFixed;
  uint8_t placeFixed;
  // A field at a fixed place that XML sources' layouts place apart: its 0-based place in the
  // records of each source (sourceWordCount of them, by the number its records carry), -1 for a
  // source whose layout lacks the name (newHeld and accumulatedHeld 0, as for a header field).
  // Its place is found in each record; none for any other field.
  const int32_t* sourcePlaces;
  // Of such a field whose sources' layouts give it an indicator byte in some records and none in
  // others, and of a text of each source's own form (sourceFixed) whose sources' null
  // indications differ: the null kind of each source's records (8, 2 or 0; an indicator byte
  // lies in front of the value's place), none when it is nullKind for all; newNullKind the kind
  // of the record being folded.
  const uint8_t* sourceNullKinds;
  uint8_t newNullKind;
  uint32_t toRecordEnd;        // a field whose bytes run from recordEndStart (0-based) to the
  int32_t recordEndStart;      // record's end: kRecordEndDelimited or kRecordEndPositional
  // A text of the offset table of an XML source's records in their varying form: its entry
  // (XmlSourceRecordDescriptor::tableTextPlace), 0 for any other field.
  int32_t tableEntry;
  uint32_t nullKind;           // 0 never null, 2 null when blank or empty, 8 indicator byte
  unsigned char padByte;       // the blank of the field's encoding
  uint8_t newPresent;          // 0 when the value of the record being folded is null
  uint8_t accumulatedPresent;  // 0 when the group's value is null
  int32_t newPosition;         // where the field lies in the record being folded
  int32_t newFieldLength;
  int32_t newNullPosition;     // its indicator byte, -1 none
  int32_t nullPosition;        // the indicator byte of the summary record, -1 none
  // A field of a group that occurs as many times as a count field of the record says (a
  // copybook's OCCURS ... DEPENDING ON), or a field after such a group (countPlaced): it lies at
  // placeAtLargest, its place for the largest counts, less its terms, and the record holds it
  // when its counts reach the field's needs (SummaryControl::countTerms from termsStart,
  // needsCount needs after the terms). The counts are those of the field's own copybook record
  // (countSet, an index of SummaryControl::counts).
  int32_t countSet;
  int32_t termsStart;
  int32_t termsCount;
  int32_t needsCount;
  int32_t placeAtLargest;
  uint8_t countPlaced;
  uint8_t newHeld;             // 0 when the record being folded lacks the occurrence or its
  uint8_t accumulatedHeld;     // source's header the name (always 1 for other fields); 0 when
                               // the summary record lacks it
  int32_t lengthAfter;         // the field's length in the summary record after the fold
  char* textWork;              // the edited text of its value (fields without a fixed place)
  const char* outText;         // what the summary record shows: text, its length, its width
  int32_t outLength;
  int32_t outWidth;
  // Records of two- or four-byte characters (SummaryControl::charWidth above 1), or a field at a
  // fixed place read as characters (of such records or of EBCDIC ones): the value's characters
  // as one ASCII byte each (numbers, dates and blanks are read from it), and the pad byte as a
  // character of the encoding.
  unsigned char* narrowText;
  uint8_t padCharacter[4];
  // A character field at a fixed place in an encoding of two- or four-byte characters or an
  // EBCDIC code page: the blank a null value is written with (its bytes, nullFillLength of
  // them), and when it is null when blank, its encoding's blank and tab; 0 and none for any
  // other (one-byte blanks and tabs).
  uint8_t nullFill[4];
  int32_t nullFillLength;
  const NullBlankValue* blanks;
  // An edited numeric at a fixed place in records of two- or four-byte characters or of EBCDIC
  // bytes: read as its characters in one byte each (narrowText), summed as any edited numeric,
  // and written back as characters of the encoding (its place holds length /
  // SummaryControl::charWidth of them).
  uint32_t convertsEditedByConverter;
  SummaryField* next;
};

// The summary of one record procedure: its fields, the stored-record geometry the fold reads,
// the open summary record and the two buffers that hold it between merge batches.
struct SummaryControl {
  unsigned char* currentRecordBuffer;
  unsigned char* spareRecordBuffer;
  int32_t maximumSummaryLength;  // longest record the buffers hold
  int32_t changed;               // a fold was accepted into the open summary record
  SummaryField* fields;
  SummaryField** fieldsTail;
  SummaryState* state;
  uint32_t integratedSummary;    // phase 1 summarises its loads as well as the merge
  // 1: averages may fold in phase 1 too (VARNHOLT_ISUM does not turn it off): their counts and
  // sums then travel with each record phase 1 folded, in its key area (averageSlot), and the
  // merge folds them in; 0: phase 1 leaves the loads of a summary with averages alone.
  uint32_t averagesCarried;
  uint32_t phase1Deferred;       // the memory plan expected one load and kept phase 1 from it
  uint32_t inPhase1;
  uint32_t allFixed;
  uint32_t hasAverage;
  int32_t variable;              // a 2-byte big-endian length leads each record's data
  int32_t fixedLength;           // of fixed records
  int32_t dataOffset;            // bytes of key area in front of the record's own data
  int32_t keyMinimum;            // records shorter than it come padded up to it (0: none)
  // Records with a variable section of key values behind their data (vhkeyarea.h): where its
  // length lies from the data address and the most bytes it takes; both 0 when they have none.
  int32_t keySectionWithin;
  int32_t keySectionLongest;
  unsigned char* openRecord;     // data address of the open summary record
  unsigned char* numberWork[2];  // exact decimal values of two edited numerics being compared
  // Records whose summary fields have no fixed place grow when a field becomes wider: they are
  // rebuilt in the expansion buffer at the merge.
  uint32_t someFieldNotAtFixedPosition;
  int32_t growth;                // bytes the open summary record grows by
  // Phase 1 rebuilds widened records in its load's free memory: the expansion buffer lies over
  // it for the load (the merge's is put aside meanwhile).
  uint32_t growsInLoad;
  uint32_t openFollows;           // phase 1: the open record follows its key's summary record
  int32_t fieldCount;
  // A later record of the group held an occurrence of a counted group that the summary record
  // lacks: the fold was refused (942 at the merge, naming the summary record's length).
  uint32_t refusedForCount;
  int64_t recordsRead;           // records whose count was read, for the count's message
  // The counts that place summary fields (engine/fields/CountedGroups.h): one set for each
  // copybook record whose fields are summarised (each record of a copybook describes every
  // input record, its fields placed by its own counts), none when no count places a field; the
  // figures of each set for the record whose counts were read; the summary fields' terms and
  // needs.
  CountedCounts** counts;
  CountedFigures* countFigures;
  int32_t countSets;
  CountedTerm* countTerms;
  // The fields without a fixed place in the order of their places in the summary record
  // (vhsmini_order_places): placeOrder, placeCount of them, as the output's summary field list
  // (engine/records/vhosumky.h) orders them, then the others in list order; placesVary is 1 when
  // that order can differ from one record to the next (fields a source's header places, texts of
  // an offset table, fields that start in one delimited field, fields of several kinds), and a
  // rebuild then puts each record's fields in order by their places. byPosition holds the fields
  // a rebuild writes, in their order.
  SummaryField** placeOrder;
  int32_t placeCount;
  uint32_t placesVary;
  SummaryField** byPosition;
  const void* delimitedInfo;     // the inputs' delimited-record descriptor (DelimitedScanInfo)
  // Inputs whose delimiters differ: each input's descriptor (DelimitedScanInfo) by the source
  // number a record carries in its key area (keyArea->sourceNumbered); none otherwise.
  const void* const* sourceDelimitedInfo;
  int32_t sourceCount;
  // Texts of the offset table summarised: the table's last entry and, for each entry, the new
  // width of its text when a rebuild rewrites it, else -1 (relayTableTexts); none without such
  // texts.
  int32_t tableLastEntry;
  int32_t* tableWidths;
  // Bytes a character of the records' delimited fields takes (1, 2 or 4), and which byte of a
  // wider character holds an ASCII character's code (its order in the encoding).
  int32_t charWidth;
  int32_t charLow;
  // Records of EBCDIC bytes whose fields at a fixed place are read as characters: the tables a
  // byte is read as ASCII by and written back from; none for any other records.
  const unsigned char* charToAscii;
  const unsigned char* charFromAscii;
  char* textWork;                // the edited text of one value
  // Edited numerics are read by the invocation's numeric characters, as conditions and
  // conversions read them: decimalCharacter is the first byte of the locale's decimal point,
  // groupingCharacter the first byte of its thousands separator, or ',' in a locale that groups
  // no digits; grouping characters count only when groupingEnabled is not 0 (0 when the comma
  // would be both). Totals and averages are written with that decimal point:
  // localeConventions gives it to the edited writer (vhextoen).
  char decimalCharacter;
  char groupingCharacter;
  int32_t groupingEnabled;
  const struct LocaleConventions* localeConventions;
  SummaryExpansionBuffer expansionBuffer;
  unsigned char* expansionArea;  // the area the buffer lies over, and its size
  int64_t expansionAreaSize;
  unsigned char* retiredArea;    // an outgrown area, kept until the batch's records went out
  struct SummaryLabels* labels;  // the label fields of an aggregation path (vhsumlab.h), or none
  // The key area the sort run builds before each stored record (engine/sort/vhkeyarea.h), or
  // none; recordFront the bytes in front of the length word a stored record then carries (its
  // sequence number and key area), which a rebuilt or parked record keeps.
  const struct KeyAreaPlan* keyArea;
  int32_t recordFront;
  // Where the key area keeps the averages phase 1 folded (averagesCarried and a key area planned
  // with vhsum_carried_bytes): the offset from a record's address of the byte that is 1 when the
  // record carries them, the phase-1 average extension (engine/execution/vhAvgExt.h) following it
  // in averageSlotLength bytes; 0 when records carry none. Phase 1 writes the extension there
  // instead of the averages into the record; the merge reads it from a record whose byte is set,
  // and writes that record's summary values even when nothing folds into it.
  int32_t averageSlot;
  int32_t averageSlotLength;
  uint32_t valuesCarried;        // the record whose values were taken last carried its averages
  // Averages folded again at a coarser level (engine/execution/vhAvgExt.h): when
  // extensionBuffer is set, each summary record written leaves its averages' counts and sums
  // there (the bytes it takes in extensionLengthUsed); when extensionIn is set, the next record
  // whose values are taken reads its averages from it instead of from its fields (consumed by
  // that record).
  unsigned char* extensionBuffer;
  int32_t extensionLengthUsed;
  const unsigned char* extensionIn;
  int32_t extensionInLength;
  // vhsum_fold_record only: the extension of the record folded in (the open record's is
  // extensionIn), consumed by that record.
  const unsigned char* extensionRecordIn;
  int32_t extensionRecordInLength;
  // 1: first and last values are chosen by their records' input sequence, not by the order the
  // records are folded in (a coarser grouping set folds the finer one's records in key order):
  // a record's own sequence is the big-endian word at weightOffset from its address (the run's
  // hidden sequence part), a record a finer level summarised carries its values' sequences in
  // its extension (engine/execution/vhAvgExt.h) or held values.
  uint32_t countersCarried;
  int32_t weightOffset;
};

// The summary of the task's /SUMMARIZE list, or none when the list has no field (duplicate
// removal) or the task does not summarise. Fields are positional fields of fixed position and
// length, positional character fields without a length (from their place to each record's
// end), bit fields, or delimited fields (character data, also over several delimited fields;
// edited numerics, numbers in scientific notation and datetimes of one field), each possibly
// nullable (NULLIFEMPTY, NULLBYTEPREFIX); types the fold has no routine for stop
// the run with message 1402. Edited numerics at a fixed place in records of two- or four-byte
// characters (every source written in UTF-16 or UTF-32) are read and written as the characters
// they spell (SummaryField::convertsEditedByConverter). A header field the sources' headers
// place apart is read in each record where its own source's header puts the name (empty where
// that header lacks it), and a field at a fixed place that XML sources' layouts place apart
// where its own source's layout puts it (none where that layout lacks it); a summary record
// whose source lacks it takes no value for it, and a record whose source has it closes that
// group (942 at the merge). The geometry words are the caller's to set.
// integratedSummary asks phase 1 to summarise its loads too: a summary with averages then
// carries them (averagesCarried) and folds in phase 1 only where the run's key area has room
// for their counts and sums; fields without a fixed place fold in phase 1 only while they keep
// their widths or widen within the load's free memory (vhsum_summarize_load). maximumSummaryLength is
// vhsmini_maximum_length of longestRecord. With an input reformat the fields are read where
// they lie in the reshaped records: only totals of fields the records hold (1879 for other
// functions, 317 or 438 for a field not kept).
struct InputReformat;
SummaryControl* vhsmini(TaskDefinition* task, int32_t longestRecord, int32_t integratedSummary,
                        const InputReformat* reformat = nullptr);

// The longest summary record of a summary whose stored records are at most longestRecord long:
// longestRecord itself when every field has a fixed place, else longestRecord plus an allowance
// for fields that grow: min(10 x such fields, 4 L x / (L + x)) raised to 30, x being 100 up to
// 256 bytes, 350 above 1024 and in between growing linearly.
int32_t vhsmini_maximum_length(const SummaryControl* control, int32_t longestRecord);

// The accumulator length an aggregation sizes its records with, for a field of the function,
// data type and length (lengthKnown 0: a bound when bounded, else 10 for edited numerics and 16
// otherwise): bit fields (length + 14) / 8 bytes, edited numerics length + 3, dates and times 24;
// then totals, minimums and maximums of zoned types 3, 5, 7 and 18 one more than the length,
// averages of decimals 10 more digits (11 for those zoned types, twice the length and 10 for
// packed), of integers and floating-point numbers 8; every other case the length. A function
// outside 2, 4, 5, 6, 12, 13, 14 is internal error "VHSMINI" 1.
int32_t vhsmini_accumulator_length(uint32_t function, int32_t dataType, int32_t length,
                                   int32_t lengthKnown, int32_t bounded, int32_t bound);

// An empty summary control, and one more field of the given function and type at a fixed
// position (0-based) and length with its routines and buffers; types and functions the fold has
// no routine for stop the run with message 1402. A datetime field (type 15) is given the date
// mask it is written by (the first element of its parsed mask): its minimum and maximum compare
// by date and time; without a mask they stop with 1402.
struct DateMaskElement;
SummaryControl* vhsmini_new_control();
SummaryField* vhsmini_add_field(SummaryControl* control, uint32_t function, uint32_t dataType,
                                int32_t position, int32_t length,
                                const DateMaskElement* dateMask = nullptr);

// The comparison of texts padded with blanks of width bytes, the ASCII blank's byte at offset
// low of each (1 and 0 for one-byte encodings of ASCII), as a summary compares texts that some
// sources hold delimited and others at a fixed place.
using SummaryCompareRoutine = int (*)(const void*, int32_t, const void*, int32_t);
SummaryCompareRoutine vhsmini_blank_padded(int32_t width, int32_t low);

// Orders the control's fields without a fixed place for the rebuild of grown records
// (SummaryControl::placeOrder) by the summary field list of the output (vhosumky_build) and makes
// the rebuild's work array (byPosition). Called once the fields are set up.
void vhsmini_order_places(SummaryControl* control);

// 1 when the task's /SUMMARIZE names fields (0 for none, or duplicate removal).
int vhsum_task_has_fields(const TaskDefinition* task);

// Installs the task's summary in the record-processing set-up: the task's summary switches, and
// the summary control on the processing descriptor (none for duplicate removal); the records
// are the ones the input reformat reshaped when it is given. The summary asks phase 1 to
// summarise its loads too; one with averages only in a sort, and not when VARNHOLT_ISUM is 0
// (vhsuminfo_integrated_average).
struct RecordProcessingDescriptor;
void vhsmini_install(TaskDefinition* task, RecordProcessingDescriptor* descriptor,
                     int32_t longestRecord, const InputReformat* reformat = nullptr);

// Sets the stored-record geometry the fold reads and makes the two record buffers of the merge.
void vhsum_set_geometry(SummaryControl* control, int32_t variable, int32_t fixedLength,
                        int32_t dataOffset);

// Makes the summary choose first and last values by input sequence (countersCarried): a record's
// own sequence is the big-endian word weightOffset bytes from the address the fold is given.
void vhsum_carry_counters(SummaryControl* control, int32_t weightOffset);

// Gives the summary the sort run's key area (engine/sort/vhkeyarea.h): records rebuilt or parked
// by the fold carry their sequence number and key area (front bytes in front of the length word)
// and a rebuilt record gets its area built again. The record buffers are made anew with that room.
// A summary whose averages are carried (averagesCarried) takes the area's carried bytes for them
// (averageSlot) when the area was planned with vhsum_carried_bytes.
// Where a summed field lies in a record's data (length bytes) as a fold finds it (found by
// delimiters, by its source's layout or header, by the record's counts, or at its fixed place),
// without taking its value: *at and *bytes, false when the record does not hold it. The field's
// place in the record being folded is kept.
bool vhsum_field_place(SummaryControl* control, SummaryField* field, const unsigned char* data,
                       int32_t length, int32_t* at, int32_t* bytes);

void vhsum_set_key_area(SummaryControl* control, const struct KeyAreaPlan* keyArea,
                        int32_t front);

// The records carry a variable section of key values behind their data (the sort run's
// keyVariableWithin and keyVariableMost, the most a record's section may take): records are
// parked, offered and rebuilt with it, in rooms made for the most.
void vhsum_set_key_section(SummaryControl* control, int32_t within, int32_t longest);

// The bytes the sort run's key area must carry for the summary (none: 0): the phase-1 average
// extension of a summary whose averages are carried, which vh_plan_key_area takes as its
// carriedBytes; none while the memory plan keeps phase 1 from summarising (it expects one load),
// and phase 1 then leaves such a summary's loads alone even if they are written after all.
int32_t vhsum_carried_bytes(const SummaryControl* control);

// The summary control of the current record-processing set-up, or none.
SummaryControl* vhsum_current_control();

// The sign-carrying display decimals (leading or trailing, separate or embedded sign, either
// embedded form) compare by value: each value is read in the leading separate sign form.
// vhsum_signed_display_form answers 0 when the value is not a number of its type (or is longer
// than 62 digits); the compare routines take only values that read.
int vhsum_signed_display_form(int32_t type, const void* value, int32_t length, char* out,
                              int32_t* outLength);
template <int32_t Type>
int vhsum_compare_signed_display(const void* a, int32_t aLength, const void* b, int32_t bLength);

// Folds a batch of data addresses in key order (VHSUM_INPHASE1 when control->inPhase1 is set,
// else VHSUM_INPHASE3). Each group of records with equal keys becomes its first record holding
// the summary values; a record whose fields cannot be taken, or whose fold would overflow,
// closes its group and passes on (at the merge with messages 942 and 435). The surviving
// addresses go to output (which may be pointers itself in phase 1; at the merge it needs room
// for *count + 1), their number to *count. At the merge a group still open at the end of the
// batch is parked in the control's record buffers for the next batch, unless a flush was
// requested. *flushPending is 0 (a flush always has room). Returns 42.
int vhsum_summarize_batch(SummaryControl* control, const KeyCompareContext* keys,
                          unsigned char** pointers, int32_t* count, unsigned char** output,
                          int32_t* flushPending);

// Phase 1's fold of one sorted load when the current set-up summarises in phase 1: the load's
// table of data addresses is compacted in place and its entry count lowered. A summary record
// whose fields without a fixed place widen is rebuilt in memory of the load that holds no record
// or entry (its extra area, the table's free entries or, when recordTailFree is set, the record
// area behind the last record, whichever is largest), which must stay as it is until the load's
// records were written out or merged; a fold that would widen a record when no slot of the
// longest summary record is left there closes its group, as does one that would narrow it.
// Averages are not written into a summary record: their counts and sums go into its key area's
// average slot (the merge divides them). Nothing when the set-up does not summarise in phase 1,
// or its averages have no slot in the run's key area.
struct RecordStorageArea;
void vhsum_summarize_load(RecordStorageArea* load, const KeyCompareContext* keys,
                          bool recordTailFree);

// Folds one stored record into another of equal keys (both with the control's geometry, whose
// fields all have a fixed place): 1 when folded, the open record holding the summary values; 0
// when either record's values cannot be taken, 3 when the fold would overflow; nothing changed
// then and no message issued. Allocates nothing: a hash table folds record by record with it.
int vhsum_fold_record(SummaryControl* control, unsigned char* open, unsigned char* record);

// The most totals a summary may keep as binary numbers (vhsum_binary_total_count).
constexpr int32_t VHSUM_MOST_BINARY_TOTALS = 16;

// The number of the summary's fields when they are all totals of edited numerics at a fixed
// place, never null, of at most 18 bytes (at most VHSUM_MOST_BINARY_TOTALS of them) and no
// averages travel with the records: a hash table may keep such totals as binary numbers and
// edit them into the record once. 0 otherwise.
int32_t vhsum_binary_total_count(const SummaryControl* control);

// Reads the record's totals as binary numbers: totals[i] the digits of field i scaled by
// 10^fractions[i]. False when a field lies beyond the record or its text is not plain (signs,
// digits and one point between blanks): the record's fold is then the general one.
bool vhsum_read_binary_totals(const SummaryControl* control, const unsigned char* record,
                              int64_t* totals, int32_t* fractions);

// Adds values to totals as vhsum_fold_record adds the texts: 1 added; 3 when a sum would not fit
// its field (totals unchanged), the fold's refusal of an overflow.
int vhsum_add_binary_totals(const SummaryControl* control, int64_t* totals, int32_t* fractions,
                            const int64_t* values, const int32_t* valueFractions);

// vhsum_read_binary_totals of the record added to totals by vhsum_add_binary_totals, in one
// step: -1 when the record's texts are not plain, else what the addition answers (totals
// unchanged unless 1).
int vhsum_fold_binary_totals(const SummaryControl* control, const unsigned char* record,
                             int64_t* totals, int32_t* fractions);

// Edits the totals into the record's fields as vhsum_fold_record writes them.
void vhsum_write_binary_totals(const SummaryControl* control, const int64_t* totals,
                               const int32_t* fractions, unsigned char* record);

// 10 to the powers 0-18: the fractions a binary total has at most.
inline constexpr int64_t kVhsumPowersOfTen[19] = {
    1,           10,           100,           1000,           10000,
    100000,      1000000,      10000000,      100000000,      1000000000,
    10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000,
    1000000000000000, 10000000000000000, 100000000000000000, 1000000000000000000};

// Whether a binary total of that many fraction digits is below 1 (a fraction outside 0-18 counts
// as below 1): only such totals can be cut by the text fold.
inline bool vhsum_total_below_one(int64_t total, int32_t fraction) {
  if (fraction < 0 || fraction > 18) return true;
  const uint64_t magnitude =
      total < 0 ? 0 - static_cast<uint64_t>(total) : static_cast<uint64_t>(total);
  return magnitude < static_cast<uint64_t>(kVhsumPowersOfTen[fraction]);
}

// Whether the text fold would write a total whose text it cannot read back as the same number
// (a total below 1 whose zero does not fit its field is cut): the holder of binary totals then
// writes them into the record at once and reads them back.
bool vhsum_binary_totals_cut(const SummaryControl* control, const int64_t* totals,
                             const int32_t* fractions);

// Writes into extension (vhavgext_length bytes) the averages of a group of the one stored
// record: its values counted once, or counts of 0 when they cannot be taken. A fold into the
// record then reads it through extensionIn and writes it back through extensionBuffer.
void vhsum_start_extension(SummaryControl* control, unsigned char* record,
                           unsigned char* extension);

// A group's values held beside its first record, which stays as it was read while the group
// folds (a hash table's entries, whose records have fields without a fixed place that a fold
// would widen): a word saying whether the record's values could be taken and how long their
// tail is, then for each field its count, its lengths in the record and once written, and its
// accumulated value. A maximum, minimum, first, last or any value of a field without a fixed
// place (as long as the record's field, up to a record) is held in the tail instead, a stretch
// of memory the holder keeps elsewhere (a table behind the entry's record), the values one
// after the other, sized by their real lengths.
// vhsum_held_length is the bytes the held values take (a multiple of 8);
// vhsum_held_tail_length the bytes of the tail the held values were kept with (a multiple of 8,
// 0 when none), vhsum_set_held_tail_length records a tail the holder made longer (its bytes
// copied to its new place). vhsum_hold_record starts them from the record with a tail of
// tailLength bytes. vhsum_fold_held folds a record into them and vhsum_fold_held_values another
// group's held values (other and its tail, held beside another record of the same keys), each
// as vhsum_fold_record folds the texts: 1 folded, 0 when values of either side cannot be taken,
// 3 when the fold would overflow or widen the record past the longest summary record (nothing
// changed then, no message). Each of the three answers kVhsumHeldTailShort when the values do
// not fit the tail, with the bytes they need in *needed: nothing is changed, and the same call
// with a tail that long (the held values and the tail copied there) does what it would have
// done. vhsum_write_held writes the values into the record and answers the
// record that goes out: the record itself, its copy rebuilt in the summary's expansion area
// (front, key area located again, length word and data) when a field changed its width, or none
// when it would be longer than 65535 bytes (reported with message 857); with extensionBuffer set
// the averages' counts and sums are left there as writing a summary record leaves them.
// vhsum_held_written gives back the expansion area once the records written went out. Nothing
// is allocated per record.
constexpr int kVhsumHeldTailShort = 4;
int32_t vhsum_held_length(const SummaryControl* control);
int32_t vhsum_held_tail_length(const unsigned char* held);
void vhsum_set_held_tail_length(unsigned char* held, int32_t bytes);
int vhsum_hold_record(SummaryControl* control, unsigned char* record, unsigned char* held,
                      unsigned char* tail, int32_t tailLength, int32_t* needed);
int vhsum_fold_held(SummaryControl* control, unsigned char* held, unsigned char* open,
                    unsigned char* tail, unsigned char* record, int32_t* needed);
int vhsum_fold_held_values(SummaryControl* control, unsigned char* held, unsigned char* open,
                           unsigned char* tail, const unsigned char* other,
                           const unsigned char* otherTail, int32_t* needed);
unsigned char* vhsum_write_held(SummaryControl* control, const unsigned char* held,
                                unsigned char* open, const unsigned char* tail);
void vhsum_held_written(SummaryControl* control);

// Asks that the open summary record be written out with the next batch.
void vhsum_request_flush(SummaryControl* control);

// The handler a batch runs under: overflows of the fold's arithmetic (72-74, 82, 561, 1024,
// 1025, 2709) are dropped and resumed, so that they refuse the fold instead of ending the run;
// anything else goes on to the next frame.
int vhsum_overflow_handler(ErrorFrame* frame, int* result);

// Eight text bytes in one word (read in the machine's little-endian order: the text's first byte
// lowest) that are blanks and then digits alone: true with their number; false for all blanks,
// blanks after a digit or any other byte. The fold's and the hash table's fast reads of totals.
inline bool vhsum_blanked_digits(uint64_t word, int64_t* value) {
  constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  const uint64_t unblank = word ^ kBlanks;
  if (unblank == 0) return false;
  // Leading blanks become '0' (0x20 | 0x10); every byte must then be a digit.
  const int leading = std::countr_zero(unblank) >> 3;
  const uint64_t zeros = leading == 0 ? 0 : (0x1010101010101010ULL >> (64 - 8 * leading));
  uint64_t digits = word | zeros;
  if (((digits & 0xF0F0F0F0F0F0F0F0ULL) |
       (((digits + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >> 4)) !=
      0x3333333333333333ULL) {
    return false;
  }
  // Eight digits to their number: pairs, then fours, then the eight.
  digits = ((digits & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
  digits = ((digits & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  *value = static_cast<int64_t>(((digits & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32);
  return true;
}
