// The join path: the run-time state of a join task and its set-up. A join pairs the records of
// its left and right side by key. Each side is a task of its own (a sort, or a copy or merge of
// inputs already in order) that runs as a sub-invocation of this process; the join fetches the
// sides' records, pairs them (merge join over both sides in key order, or hash join over a
// small side held in memory) and writes each result as a joined record: a 6-byte header (the
// right side's offset, the sides present) before the left and right records. An output's
// /REFORMAT items are located in the joined record by their side and written through a copy
// sub-invocation per output. A target whose partitions are chosen by conditions over the sides'
// fields, or take records by their bytes while the records are numbered within each, is handed
// the joined records themselves: its copy's partitioner places each and its writer lays it out.
//
// The sides of a merge join run at the same time, each in a thread of its own that hands its
// records to the join through a port a batch at a time, unless TLV_HIGH_SPEED_JOIN is set or the
// process has one processor; the sides then run one after the other and their records are
// fetched in the join's thread. The hash join runs its small side first and streams its big
// side, through a port under the same conditions. The outputs are written by the
// output leg, a thread of its own that reads the joined records from a pipe while the join goes
// on (each entry a 2-byte big-endian length and the record's bytes), when TLV_HIGH_SPEED_JOIN
// allows it, the process has two processors or more, no output has a selection and every output
// item lies at a fixed place of its side, is a delimited field or a whole side; otherwise the
// join's own thread writes them.
#pragma once

#include <cstdint>

#include "engine/api/vhrc.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/conversions/vhwideloc.h"

struct FieldDefinition;
struct JoinSide;
struct ProcessingContext;
struct ProcessingDescriptor;
struct TaskDefinition;
struct RunStatistics;
struct InputSideStatistics;

class DelimitedFieldScanner;
struct DelimitedScanInfo;
struct JoinSidePort;

// Kinds of a value's source in a side's record.
constexpr int32_t kJoinValueFixed = 0;      // at a fixed place
constexpr int32_t kJoinValueEvaluated = 1;  // through the field's value descriptor
constexpr int32_t kJoinValueDelimited = 2;  // a delimited field, found by the side's scanner

struct NumericTextWorkArea;
struct ConversionStatus;
struct CollationTable;
struct NullBlankValue;

// Where a value of a side's records comes from: a key, or an output item.
struct JoinKeyItem {
  int32_t kind;
  FieldDefinition* field;
  ProcessingDescriptor* value;     // the field's value descriptor on the side
  int32_t position;                // fixed: 0-based offset
  int32_t length;                  // fixed: the field's length
  uint32_t dataType;
  int32_t delimitedPosition[6];    // delimited: the position words of the field scanner
  // delimited: the scanner of the source the item reads (a side whose sources' delimiters
  // differ); none: the side's.
  const DelimitedFieldScanner* scanner;
  // delimited: a span of several fields built as the side's sort builds it
  // (vh_delimited_span_built), its fields parted in every record by the join's separator
  // (joiner, joinerLength bytes: JoinSideRun::spanJoiner), into builtWork; none: found where it
  // lies (its fields parted so already).
  const char* joiner;
  int32_t joinerLength;
  unsigned char* builtWork;
  int32_t nullIfEmpty;             // delimited: an empty field is absent
  // delimited, null when blank: a value of these blanks only (none: spaces and tabs) is
  // absent, as the side's sort finds it null; nullIfBlank 0: only an empty value is.
  int32_t nullIfBlank;
  const NullBlankValue* blanks;
  // The comparison of two values of the key's type (character data: none, compared with
  // blank padding).
  int (*compare)(const void*, int32_t, const void*, int32_t);
  // Edited numerics (numbers written as text) compare by value through this digit table
  // (vh_compare_edited_numeric); none for other types.
  NumericTextWorkArea* numberText;
  // Edited numerics of a delimited field of two- or four-byte characters: the form its values'
  // characters are read in as ASCII text before they compare (vh_foreign_number_ascii); none
  // for values written in ASCII.
  const struct ForeignNumberText* wideNumbers;
  // Keys read by value as the side's sort compares them where they lie: a datetime by its
  // mask's reader (vh_datetime_key_parameter), a display decimal with a sign at a fixed place
  // (vh_compare_sign_decimal), a number in scientific notation (vh_compare_scientific_key) and
  // text of a delimited field without a length of its own collated by the locale or a sequence
  // (vh_locale_compare_lengths, vh_locale_compare_weighted, vh_compare_weight_strings: each
  // value at its own length); none for other keys.
  int (*valueRoutine)(const unsigned char*, const unsigned char*, const int32_t*, const int32_t*,
                      void**);
  void* valueParameter;
  // 1: valueRoutine orders Unicode text by its code points, so that two values are equal only
  // when their bytes are (the hash join hashes their bytes).
  int32_t byCodePoints;
  // A number whose partner key is a number of another type: its value is written as plain
  // numeric text (the decimal character of numberText) when it is extracted, and both keys
  // compare by value as edited numerics; none when the value is compared as it stands.
  int (*textRoutine)(const void*, int32_t, char*, int32_t*, char**, int32_t*, ConversionStatus*);
  // A binary integer in big-endian byte order (INTEGER BIGENDIAN): its bytes are read in the
  // machine's order when it is extracted, then compared or read as a native integer of its
  // length, by value as its side's sort compares it; a value cut short by its record's end is
  // absent (that sort orders it before every whole one).
  int32_t bigEndian;
  // A number paired with a floating-point or scientific key of the other side: its value is read
  // as the nearest double when it is extracted (through textRoutine for decimal, packed and
  // binary types) and both keys compare as doubles.
  int32_t byDouble;
  // A character key compared by a collating sequence: its value is weighed as it is extracted
  // (weightWidth bytes of weights a byte, byte b's at weights + b x weightWidth), as the side's
  // sort weighs it, and the weights compare byte by byte, the rest of the longer against the
  // weights of the key fill byte (padWeights), which its hash leaves out. None for keys compared
  // as they stand.
  const uint8_t* weights;
  int32_t weightWidth;
  uint8_t padWeights[4];
  // The bytes of padWeights that one blank weighs as, when they are more than weightWidth (a
  // blank of two or four bytes weighed a byte at a time); 0: weightWidth.
  int32_t padWidth;
  // A sequence whose weights are not one string a byte (ignored characters, expansions, several
  // levels): the value, filled with blanks to the key's length (or see weighLength), is weighed
  // through this transform into the weight strings the side's sort compares (both sides' keys
  // have a length of their own). None otherwise.
  const CollationTable* transform;
  // A key filled to its partner's length (filledToPartner) through a transform of several levels
  // or of more than one weight byte a byte, and that partner: weighed into one string whose
  // levels line up whatever the value's length (vh_level_weight_string), which orders as its
  // side's sort compares the filled values. 0: the transform's own output.
  int32_t levelWeighed;
  // Compared by the LC_COLLATE locale: the value, filled with blanks to the key's length (both
  // sides' keys have a length of their own; of one length, or see weighLength) and passed through
  // the task's changes to the locale's order when it has some (localeChanges: ignored characters
  // dropped, the rest replaced by their weight), is weighed by the locale (strxfrm), each part
  // between NUL bytes on its own, the parts joined by a 0 byte.
  int32_t byLocale;
  const CollationTable* localeChanges;
  // Weighed as a whole value (transform, byLocale): the length the value is filled with blanks
  // to, that of a longer partner key's as the longer key's is; a key not at a fixed place takes
  // its own here (a delimited field's within one field at given offsets, the longest text a
  // conversion gives), 0 when it has none. 0 for a key at a fixed place of its own length.
  int32_t weighLength;
  // Any of the forms above: the key is weighed as it is extracted.
  int32_t weighed;
  // A value the task computes of a length of its own (a derived field of a given length) longer
  // than that length (text converted into the task's characters keeps the whole text): cut to
  // it, as its side's sort cuts it into its key. 0: taken as computed.
  int32_t cutLength;
  // A delimited key of a given length compared as its partner without a length of its own is,
  // at its own length within its length: its side's sort orders it so (kKeyAtOwnLength).
  int32_t atOwnLength;
  // A text the task computes without a length paired with a key delimited, at a fixed place or
  // computed of one length, compared as it stands or weighed by one sequence's table of one
  // weight a byte: both pair as bytes (as their weights) filled with the key fill byte (its
  // weights) to the longer value's length, and its side's sort compares the values (the weights)
  // it keeps whole so too (kKeyComparedFilled).
  int32_t comparedFilled;
  // A delimited key without a length of its own weighed by the locale (byLocale), or through a
  // sequence's transform in one-byte characters, against a partner at a fixed place: its value
  // filled with fillByte to weighLength (the partner's
  // length), the bytes beyond it that weigh as fillByte left out, so that trailing blanks do not
  // count; its side's sort orders it so (KeyDefinition::filledLength). In records of two- or four-
  // byte characters (fillWidth) the fill is that many bytes, fillCharacter (the encoding's blank
  // for a blank fill byte), and whole fill characters are left out. A key at a fixed place weighed
  // in such records holds their blank here (fillWidth, fillCharacter): by the locale it is filled
  // with it to a longer partner's length.
  int32_t filledToPartner;
  uint8_t fillByte;
  int32_t fillWidth;
  uint8_t fillCharacter[4];
  // A character key read in an encoding whose blank is not the byte ' ' (UTF-16, UTF-32, an
  // EBCDIC code page): compared as it stands, the rest of the longer value against that blank
  // (padWeights, weightWidth bytes), which its hash leaves out.
  int32_t encodedBlank;
  // Text of two- or four-byte characters compared by the locale as it stands (a delimited field
  // weighed or collated at its own length by vh_locale_compare_lengths, a field at a fixed place
  // without an encoding of its own weighed), and so text of the records' EBCDIC code page (a
  // form of width 1 with its code page): its characters are read as the locale's (vhwideloc.h)
  // before they are weighed or collated, as its side's sort reads them. Width 0 for every other
  // key.
  WideLocaleForm wideLocale;
  // A delimited key of records of two- or four-byte characters whose sequence's table its side's
  // sort leaves out (vh_wide_key_ignores_sequence): that table (wideTableWidth bytes of weights a
  // byte), none for other keys. Against a partner at a fixed place weighed by it a byte at a time
  // the key is weighed by it too, on its side's sort as in the pairing (wideWeighed,
  // kKeyWeighedWide).
  const uint8_t* wideTable;
  int32_t wideTableWidth;
  int32_t wideWeighed;
};

// A key value of a held record.
struct JoinKeyValue {
  const unsigned char* value;
  int32_t length;
  int32_t absent;                  // the value is null (absent)
};

// One record held by a side, with room for the side's longest record and its key values.
struct JoinRecordNode {
  unsigned char* data;
  int32_t length;
  int32_t room;                    // bytes the data can take
  JoinKeyValue* keys;
  unsigned char* keyCopies;        // values that do not lie in the record are copied here
  int32_t keyCopyRoom;
  uint16_t source;                 // the record's input among the side's (0 when not numbered)
  JoinRecordNode* next;
};

// The most records an output gathers for one release.
constexpr int32_t kJoinPutRecords = 4096;

// A side as the join runs it.
struct JoinSideRun {
  int32_t sideNumber;              // 1 left, 2 right
  JoinSide* definition;
  int32_t inputCount;
  int32_t firstInput;              // the side's first input in the task's input list
  int32_t longest;                 // longest record, at most 65535
  ProcessingContext* context;      // the side's records as the key and output values read them
  int32_t keyCount;
  JoinKeyItem* keys;
  int32_t keepsUnpaired;
  int32_t sorted;                  // the side's records arrive in key order ("SORTED")
  DelimitedFieldScanner* scanner;  // the field scanner of the side's first input, none
  const DelimitedScanInfo* scanInfo;  // that input's delimited-record descriptor, none
  // The separator (spanJoinerLength bytes) by which the join parts the fields of a key over
  // several delimited fields on both sides, so that each side's sort orders the spans as the
  // pairing compares them: the left side's first delimited input's (the right's when the left
  // has none); none when neither side has a delimited input.
  const char* spanJoiner;
  int32_t spanJoinerLength;
  int32_t handle;                  // the side's invocation, 0 none
  InputSideStatistics* endedFigures;  // its input's figures, kept when it ended before the join
  JoinSidePort* port;              // a side run in a thread of its own hands its batches here
  int32_t started;
  int32_t ended;                   // the side's records are all fetched
  JoinRecordNode* freeNodes;
  int32_t sortTask;                // the side's task sorts: its records come in batches
  // The side's inputs are told apart (a source test tells them apart, their headers place a name
  // apart or their delimiters differ): its task numbers each record's input, its records come in
  // batches with the numbers beside them, and each node keeps its record's.
  int32_t numbered;
  const uint16_t* batchSources;    // the numbers beside the current batch, none
  int32_t inputsApart;             // the side's inputs place a field apart or delimit apart
  // Where the side's inputs are delimited apart, each input's delimited-record descriptor (the
  // scanners of delimited values); else none.
  const DelimitedScanInfo** inputScans;
  // With numbered inputs whose fields lie apart: the keys as each input's records hold them,
  // keyCount items per input in input order; none when keys reads every record.
  JoinKeyItem* keysBySource;
  // Otherwise the side's records as its invocation hands them over, gathered many to a call:
  // each behind its 2-byte big-endian length, and their addresses.
  char* fetchArea;
  char** fetchRecords;
  // The batch of records last handed over by the side's invocation, walked record by record;
  // the addresses stay valid until the next batch is asked for.
  char** batchRecords;
  int32_t batchCount;
  int32_t batchNext;
  int32_t batchVariable;           // each record starts with its 2-byte big-endian length
  int32_t batchDataOffset;         // bytes from a record's address to its data
  uint32_t batchFixedLength;       // the length of fixed records
  char* numberWork;                // keys written as numeric text are made here
  unsigned char nativeInteger[8];  // a big-endian integer key in the machine's byte order
  unsigned char* weighWork;        // keys compared by a collating sequence are weighed here
  int64_t weighRoom;
  unsigned char* localeWork;       // keys compared by the locale are weighed here
  int64_t localeRoom;
  // A delimited key read with a doubled closing character inside its enclosing characters is
  // read here with it once (room for the side's longest record); none without a scanner.
  unsigned char* enclosedWork;
  // Keys of two- or four-byte characters read as the locale's characters are written here
  // (JoinKeyItem::wideLocale); it grows as a value needs it.
  char* wideLocaleWork;
  int64_t wideLocaleRoom;
  double pairedRecords;
  double pairedBytes;
  int64_t processedRecords;
  int64_t processedBytes;
  double estimate;                 // bytes
  int32_t unknownSize;
  double memoryFraction;           // of the join memory, for the side's task (0: the task's own)
  double memory;                   // bytes its task may use: that fraction of the join memory
                                   // the process can give now (0: the task's own memory)
};

// A side's share of the join memory: the fractions its task may take as a sort, a merge or a
// copy of its inputs, and the one it took.
struct SideMemoryPlan {
  int32_t sideNumber;              // 1 left, 2 right
  int32_t unknownSize;
  double copyFraction;
  double mergeFraction;
  double sortFraction;
  double usedFraction;
  JoinSideRun* side;
};

// The split of the join memory between the sides.
struct JoinMemoryPlan {
  SideMemoryPlan left;
  SideMemoryPlan right;
  int32_t smallSide;               // 1 or 2
  int32_t hashPlanned;
  int32_t wholeSideTable;          // the table may take the small side's whole size, not a quarter
  int32_t bigInputs;               // the big side's input count
  int32_t bigLongest;              // the big side's longest record
  double tableMemory;              // with a hash join planned: the most its table takes
};

// The join's plan as the planning trace shows it.
struct JoinInfo {
  int64_t joinMemory;
  int64_t memoryLeft;
  int32_t notSortedOutput;
  int32_t outputLeg;
  int32_t hashJoin;
  int32_t smallSideEmpty;
  int32_t hashDeclined;
  int32_t smallFirstKeyType;
  int32_t bigFirstKeyType;
  int32_t smallKeyCount;
  int32_t bigKeyCount;
  int32_t keysIncompatible;
  int32_t bigSideSorted;
  double leftEstimate;
  double rightEstimate;
};

// One item of an output: a side's field, or the whole record of a side.
struct JoinedLayoutBuild;
class UnicodeConverterOfVarnholt;

struct JoinOutputItem {
  int32_t side;                    // 1 left, 2 right
  FieldDefinition* field;          // none: the side's whole record
  JoinKeyItem source;
  // With numbered inputs whose fields lie apart: the item's value as each input of its side
  // holds it, in input order; none when source reads every record.
  JoinKeyItem* bySource;
  int32_t fixedLength;             // > 0: the item always takes this many bytes
  // A character field whose encoding's blank is not one byte (UTF-16, UTF-32): that blank, which
  // fills the item where the value is shorter, null or on the missing side. Else width 0: the
  // join's fill byte.
  uint8_t blank[4];
  int32_t blankWidth;
  // The byte that fills the item where its blank is one byte: the join's fill byte in the
  // target's encoding (an EBCDIC code page's blank for a blank fill byte).
  uint8_t fillByte;
  // A side's text that the engine holds in the task's characters (a derived CHARACTER field over
  // text of another encoding) written into a target of another encoding: its converter into the
  // target's, else none.
  UnicodeConverterOfVarnholt* conversion;
  // A layout that converts, encloses or delimits the sides' fields: the only item, which lays
  // the whole output record out over the joined record (side 0, no field). Else none.
  JoinedLayoutBuild* laidOut;
  // A listed item after the first in a delimited target: the target's separator, written in
  // front of the item's value. Else none (length 0).
  const char* separator;
  int32_t separatorLength;
  JoinOutputItem* next;
};

struct RecordSelection;

// The sources of a joined record, as its selections read them: a slot for each side, 0 when the
// side is missing, else 1 plus the record's input among its side's (1 for every record of a side
// that is not numbered), counted together as leftSlot + leftSlots x rightSlot, where leftSlots
// is one more than the left side's inputs (JoinControl::leftSlots). Both sides' slots fit the 16
// bits of a record's source number (the set-up refuses sides of more); a source test (ALIAS)
// holds for a joined record that holds a record of a named source (the set-up gives each test a
// table over the slots); a side's field is read by its record's input.
constexpr int32_t kJoinedSourceNumbers = 65536;
inline uint16_t vhjoin_joined_sources(int32_t leftSlot, int32_t rightSlot, int32_t leftSlots) {
  return static_cast<uint16_t>(leftSlot + leftSlots * rightSlot);
}
// The slot of a side (1 left, 2 right) in a joined record's sources.
inline int32_t vhjoin_side_slot(uint16_t sources, int32_t side, int32_t leftSlots) {
  return side == 1 ? sources % leftSlots : sources / leftSlots;
}

// One output of the join: its items and the copy sub-invocation that writes its records.
struct JoinedTargetWriter;

struct JoinOutputPlan {
  JoinOutputItem* items;
  // The target's writer is handed the joined records and lays them out itself, after its
  // partitioner has placed each: partitions chosen by conditions over the sides' fields, or
  // taking records by their bytes while the records are numbered within each; none (items)
  // when the join lays the records out.
  const JoinedTargetWriter* writer;
  RecordSelection* selection;      // the target's record selection over joined records, none
  int32_t testsSides;              // the selection tests sources: it reads the sides present
  JoinOutputItem** groupItems;     // with a selection: the items of each of its groups
  int32_t longest;
  int32_t handle;
  unsigned char* record;
  // The output's records gathered for one release, each behind its 2-byte big-endian length.
  char* putArea;
  int64_t putRoom;
  int64_t putUsed;
  char** putRecords;
  int32_t putCount;
  JoinOutputPlan* next;
};

// The joined records collected for one write into the output leg's pipe.
struct JoinPortBuffer {
  unsigned char* data;
  int32_t used;
  int32_t capacity;                // 1 MiB
};

// The output leg's writer thread (vhjoinleg.cpp).
struct JoinLegThread;

// The field-piece lengths of one output's records: the longest record it makes of a left-only,
// a right-only and a paired joined record.
struct JoinOutputLists {
  const JoinOutputItem* items;
  int32_t leftOnlyLength;
  int32_t rightOnlyLength;
  int32_t pairedLength;
};

struct JoinControl {
  int32_t withJoinOptions;
  int32_t onlyUnpaired;
  int32_t matchOnlySide;
  int32_t keyCount;
  JoinSideRun* left;
  JoinSideRun* right;
  JoinOutputPlan* outputs;
  unsigned char* joinedRecord;     // the joined-record buffer (joinedRecordLength + 1 bytes)
  ProcessingContext* joinedContext;  // what the targets' selections read joined records in
  int32_t joinedRecordLength;
  int32_t callerInvocation;
  int32_t leftSlots;               // the left side's slots in a joined record's sources
  int32_t memorySource;
  int64_t memoryUsed;
  int64_t memoryAvailable;
  int32_t workers;
  int32_t hashAllowed;
  int32_t parallelSides;
  int32_t legAllowed;
  int32_t extractKeys;
  uint8_t fillByte;
  // The key fill byte of the sides' sorts (/PADKEY, else a blank): a shorter key value compares
  // filled with it, as each side's sort fills its own keys, and its hash leaves it out behind
  // the value.
  uint8_t keyFillByte;
  int32_t legReadFd;               // the output leg's pipe, -1 when the join has no leg
  int32_t legWriteFd;
  JoinLegThread* legWriterThread;  // none until the leg's thread runs
  int32_t legFailed;               // set by the leg's thread before it exits (atomic access)
  int32_t legErrorNumber;          // the failed leg's error number and text, set before legFailed
  char legErrorText[kReturnTextCapacity];
  // The outputs' copies' share of the join memory (at most 0.1), which the join's own records do
  // not take, and the memory the copies would want (bytes, at least 1 MiB), which the hash join's
  // advice on a larger limit counts in: vhcetij_leg_memory.
  double legMemoryFraction;
  double legMemory;
  JoinPortBuffer portBuffer;
  JoinInfo info;
  int32_t cleanedUp;
  TaskDefinition* task;
  int64_t recordsWritten;
  int64_t bytesWritten;
  RunStatistics* statistics;       // the run's figures, made at its end
};

// Runs a join task: set-up, the join itself and the end of its sub-invocations. Raises the
// messages of the set-up and the run.
void vhjpath(TaskDefinition* task, JoinControl** made);

// Prepares the control: options, sides and their keys, memory, outputs.
void vhcetij_setup(TaskDefinition* task, JoinControl* control);

// A side of the task: its inputs, keys and the context its values are read in. spanJoiner
// (spanJoinerLength bytes, none: the side's own): the separator that parts the fields of its
// keys over several delimited fields (JoinSideRun::spanJoiner).
JoinSideRun* vhcetij_new_side(int32_t sideNumber, int32_t firstInput, TaskDefinition* task,
                              JoinSide* definition, const char* spanJoiner = nullptr,
                              int32_t spanJoinerLength = 0);

// The task of a side: a sort of its inputs by its join keys (copy when the inputs are to be
// read as they stand), with its records handed to the caller.
TaskDefinition* vhcetij_side_task(TaskDefinition* task, const JoinSideRun* side, int32_t sort);

// The join's key comparison of two held records: key by key, the first non-zero result; an
// absent value is lower than any present one and two absent values are equal. Character data
// compares byte by byte, the rest of the longer value against blanks.
int vhjoin_compare(const JoinRecordNode* left, const JoinRecordNode* right, const JoinControl* c);

// Builds the joined record of the left, the right or both records (none for a missing side)
// and writes it to every output; a record longer than joinedRecordLength is cut with 1912.
void vhjoin_emit(const JoinRecordNode* left, const JoinRecordNode* right, JoinControl* control);

// The two-sided statistics of the run: each side's figures from its invocation with the pairs
// the join counted, the targets' from the outputs' invocations.
void vhjoin_build_statistics(RunStatistics** statistics, JoinControl* control);

// The clean-up of a failed run: ends the sides' and the outputs' invocations (once).
void vhjoin_abort(JoinControl* control);

// The hash join: the small side held by key, the big side streamed in its input order. Answers
// false, having written nothing, when the keys do not permit it or the small side does not fit
// the join memory (the join goes on as a merge join). plan: the split of the join memory
// (its table memory counts in the advice on a larger limit).
bool vhjoin_hash_run(JoinControl* control, JoinSideRun* small, JoinSideRun* big,
                     const JoinMemoryPlan* plan);

// The hash table's bucket count for a side of records records: the smallest odd number not
// below twice the count with no divisor from 3 to its square root plus 1.
int64_t vhjoin_bucket_count(int64_t records);

// The memory (bytes) the hash table of a small side of records records and bytes bytes takes:
// the records, their table (16 bytes each), the buckets (8 bytes each) and the key entries (24
// bytes each).
int64_t vhjoin_hash_need(int64_t records, int64_t bytes);

// The megabytes the advice on a hash join that does not fit names: for need bytes and the
// table memory, the big side's estimate and the outputs' copies' memory (bytes), the join
// memory to give, less taskMemory (the task's limit; 0 without one, the advice then names the
// whole).
int64_t vhjoin_hash_advice(double need, double tableMemory, double bigEstimate, double legMemory,
                           double taskMemory);

// The hash join's key equality: 0 when the keys of two records are equal (as vhjoin_compare).
int vhjoin_keys_equal(const JoinRecordNode* left, const JoinRecordNode* right,
                      const JoinControl* control);

// The hash of a record's keys (trailing pad bytes, the key fill byte, and absent keys add
// nothing).
uint64_t vhjoin_hash(const JoinRecordNode* node, int32_t keyCount, uint8_t pad = ' ');
// The same where keys are weighed (JoinKeyItem::weighed): a weighed key leaves out its trailing
// weights of the fill instead. keys: the keys' items of either side.
uint64_t vhjoin_hash_weighed(const JoinRecordNode* node, int32_t keyCount,
                             const JoinKeyItem* keys, uint8_t pad = ' ');

// The value of a source in a record of the side: *absent set for a null value. input: the
// record's input among the side's (JoinRecordNode::source). A delimited value is the field as it
// stands, its enclosing characters included; enclosed (none: not asked) is set to 1 when its
// field begins with one, else 0. Asked so (a key), a piece of an enclosed field is read within
// its text (enclosed 0) and a built span (JoinKeyItem::joiner) as built, as the side's sort
// compares them.
void vhjoin_value(const JoinSideRun* side, const JoinKeyItem* source, const unsigned char* record,
                  int32_t length, const unsigned char** value, int32_t* valueLength,
                  int32_t* absent, int32_t input = 0, int32_t* enclosed = nullptr);
// The blank of the side's records when every input of the side is a file in UTF-16 or UTF-32 of
// a given byte order (into blank), and its width in bytes; 0 otherwise.
int32_t sideBlank(const JoinSideRun* side, uint8_t blank[4]);
// Sets a source up for a field of the side, as the records of the side's input (0-based among
// the side's) hold it.
void vhcetij_value_source(JoinSideRun* side, FieldDefinition* field, JoinKeyItem* source,
                          int32_t input = 0);

// The lengths of one output's records from its items (the join's sides set up).
JoinOutputLists vhcetij_output_lists(const JoinControl* control, const JoinOutputItem* items);
// The longest record the output receives: the left-only length when the left side keeps
// unpaired records, the right-only length when the right does, and the paired length unless
// only unpaired records are written.
int32_t vhcetij_fixed_output_length(const JoinControl* control, const JoinOutputLists* lists);
// The memory of the copies that write the joined records to the outputs: the sort core's
// estimate for the sides' records into outputs outputs (record length blended between the
// joined-record header and longest), as wanted (legMemory, at least 1 MiB) and as taken (at most
// 0.1 of the join memory, at least 1 MiB), and the share of the join memory that takes.
struct JoinLegMemory {
  double wanted;
  double taken;
  double fraction;
};
JoinLegMemory vhcetij_leg_memory(double joinMemory, int32_t sides, int32_t outputs,
                                 int32_t longest);
// A pipe for the output leg, close-on-exec at both ends; false after performance warning 2173
// when it cannot be made.
bool vhcetij_make_pipe(int32_t* readFd, int32_t* writeFd);

// Writes one joined record of length bytes to every output: each output's record is gathered
// with the ones before it and released with them when its area is full. -1 when an output's
// invocation failed (the caller raises 77 or lets the join see it), else the number of releases
// made (each attached an output's invocation to the calling thread). sources: the joined
// record's sources (vhjoin_joined_sources).
int32_t vhjoin_write_outputs(JoinControl* control, const unsigned char* joined, int32_t length,
                             uint16_t sources);
// Releases what every output has gathered; false when an output's invocation failed. Called on
// the thread that wrote the records, or after it ended.
bool vhjoin_flush_outputs(JoinControl* control);
// The sources of a joined record of sides that are not numbered: slot 1 for each side present.
uint16_t vhjoin_present_sources(const JoinControl* control, const unsigned char* joined);
// The output leg: started before the pairing (2175 when its thread cannot be made), fed one
// joined record at a time, ended after the pairing (77 when the leg's run failed, 2176 when the
// pipe cannot be written), and, on a failed run, stopped without raising.
void vhjoin_start_leg(JoinControl* control);
void vhjoin_leg_put(JoinControl* control, const unsigned char* joined, int32_t length);
void vhjoin_end_leg(JoinControl* control);
void vhjoin_abort_leg(JoinControl* control);

// Splits the join memory (bytes) between the sides by their estimates (bytes): the small side's
// sort fraction follows the ratio of the sides' sizes (at most 0.4; with a hash join planned, at
// most the table's memory), the big side's sort takes the rest of 0.8. A side of unknown size, or
// an estimate that is not positive, counts the small side as 8 MiB at least.
void vhjoin_split_memory(JoinMemoryPlan* plan, int32_t leftUnknown, int32_t rightUnknown,
                         double joinMemory, double leftEstimate, double rightEstimate);

// The join memory the process can still give (bytes): under a data-size limit, which counts
// every mapping of the process, the room the sort core's memory facts find now less the stacks
// of threads threads the join has still to start, at most the join memory planned at set-up
// (JoinInfo::joinMemory) and at least 1 MiB; without a data-size limit the planned join memory.
double vhjoin_memory_now(const JoinControl* control, int32_t threads);
// The room (bytes) the sort core's memory facts find now under a data-size limit less the stacks
// of threads threads still to start; without such a limit, infinity.
double vhjoin_process_room(int32_t threads);

// Services the run modules share.
void vhjoin_attach_back(const JoinControl* control);
// Re-attaches the join's invocation and records on it the error number and text of a part whose
// failure ends the join (a side, an output or the leg), so that the join's caller gets them as a
// run of that part alone would give them (0 and 1042 record nothing).
void vhjoin_take_failure(const JoinControl* control, int number, const char* text);
// Likewise with the last error of this thread's own calls into the parts.
void vhjoin_take_own_failure(const JoinControl* control);
// Takes this thread's last error as the join's and raises 77: a call into a part has failed.
[[noreturn]] void vhjoin_quit(const JoinControl* control);
void vhjoin_start_side(JoinControl* control, JoinSideRun* side, int32_t sort);
// Makes and sets up the side's invocation without running it.
void vhjoin_prepare_side(JoinControl* control, JoinSideRun* side, int32_t sort);
// Whether the sides may run in threads of their own: allowed, and the process has two processors
// or more.
bool vhjoin_sides_in_threads(const JoinControl* control);
// Runs both sides of a merge join: at the same time, each in a thread of its own behind its port,
// when the sides may run in threads; else one after the other. Raises 2175 when a thread cannot
// be made and 77 when a side's run fails.
void vhjoin_start_sides(JoinControl* control);
// Ends the side's invocation and clears its counts: the side can be started again.
void vhjoin_restart_side(JoinControl* control, JoinSideRun* side);
// Ends a side whose records are all fetched before the join ends, so that what its run holds is
// freed; its input's figures are kept for the join's statistics.
void vhjoin_end_fetched_side(JoinControl* control, JoinSideRun* side);

// The records and bytes a started side's invocation has handed on so far or, for a sort, once
// its first records have come, all it will hand on: its input's figures, read less deleted.
// False when its invocation gives no figures.
bool vhjoin_side_counts(JoinControl* control, const JoinSideRun* side, int64_t* records,
                        int64_t* bytes);
// Runs the side's prepared invocation in a thread of its own that hands the side's records over
// through the side's port a batch at a time (2175 when the thread cannot be made).
void vhjoin_start_port(JoinControl* control, JoinSideRun* side);
// The side's next batch from its port into the side's batch fields; false at the end of its
// records (its thread joined), 77 when its run failed.
bool vhjoin_port_batch(JoinControl* control, JoinSideRun* side);
// Tells the side's thread that the join reads no more, joins it and frees the port; the run's
// result (-1 when it failed), 0 without port. With takeFailure, a failed run's error number and
// text are recorded as the join's (vhjoin_take_failure).
int vhjoin_stop_port(JoinControl* control, JoinSideRun* side, bool takeFailure = false);
// Asks a running side's thread to end at once, its run and its records no longer wanted (the
// join is abandoned): its invocation is asked to stop and the port's pipe closed; the thread is
// joined by vhjoin_stop_port.
void vhjoin_cancel_port(JoinSideRun* side);
// The next record of the side into a node (none at the end); the node's keys are extracted.
JoinRecordNode* vhjoin_fetch(JoinControl* control, JoinSideRun* side);
void vhjoin_release_node(JoinSideRun* side, JoinRecordNode* node);
// Fills length bytes of an output record from *at on with the fill byte, as far as its room
// goes (the values of a missing side, the rest of a short value of a fixed item).
void vhjoin_fill(int32_t length, uint8_t fill, unsigned char* buffer, int32_t* at, int32_t room);
void vhjoin_count_paired(JoinSideRun* side, const JoinRecordNode* node);
// The hash join's key checks. Hashable: every key of the side is character data, else false
// after performance warning 2786 for each other key. Compatible: the small and the big side's
// keys pair one by one, keys found the same way (at a fixed place, by separators, evaluated) of
// one type and, unless at a fixed place, of one length, keys found in different ways both numbers
// written as text of one length; else false after performance warning 2788 (types) or 2787
// (lengths) naming the first key that differs.
bool vhjoin_keys_hashable(const JoinSideRun* side);
bool vhjoin_keys_compatible(const JoinSideRun* small, const JoinSideRun* big);
// Decides whether the hash join may run over the sides' keys and records the keys in the plan's
// information; false when it declines (the join goes on as a merge join).
bool vhjoin_hash_setup(JoinControl* control, JoinSideRun* small, JoinSideRun* big);
