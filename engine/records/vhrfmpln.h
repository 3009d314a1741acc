// The reformat plan of a target whose /REFORMAT lists its items (for the target, or for each of
// its selection groups), or that numbers its records (RECORDNUMBER): each item becomes a step (a
// field copied from the record as read, padded where the record ends inside it; the bytes a bit
// field's bits lie in; a value field or the record number evaluated for each record),
// neighbouring copies merge, and the entry of the record's group lays the record out, behind
// the record's number when the target asks for it. A delimited field is a value located in each
// record; the items of a delimited target are separated by its separator. Items the plan cannot
// build yet (repeated fields, fields of a join side) stop the run with message 1402. A reformat
// that names a layout is bound to it (see OutputLayoutBinding.h) and its items are laid out as a
// list's: a delimited layout's values enclosed or reduced as the layout made them.
#pragma once

#include <cstdint>
#include <cstring>

struct FieldDefinition;
struct FieldResolutionContext;
struct InputReformat;
struct KeyAreaPlan;
struct LayoutItem;
struct ProcessingDescriptor;
class ValueDescriptor;
class FunctionValue;
struct ValueAttributes;
struct OutputEntry;
struct OutputReformatPlan;
struct ProcessingContext;
struct RecordSelection;
struct RecordValueMemo;
struct ReformatInputDescriptor;
struct TaskDefinition;

// Whether a field's check result asks that an output write the field reduced (its enclosing
// characters taken off): the value is one whole delimited field (occurrence 3, count 1).
bool vhorfln_needs_reduced_value(const ValueAttributes* result);

// Checks the items of an output reformat list against the task: each plain field reference is
// resolved (an unknown name is reported by the resolution), RECORDNUMBER becomes a record-number
// field of ten unsigned decimal digits, and a record-number field where recordNumberAllowed is 0
// gives 967 (severity 32). Failing items are dropped; the fields kept are stored in order in
// fields (room for every item) and their count is answered.
int32_t vhorfln(LayoutItem* items, int32_t recordNumberAllowed,
                FieldResolutionContext* context, FieldDefinition** fields);

// The check before a run of a target's reformat lists (its own and its groups'): vhorfln over
// each; 1 when every item passed.
int vh_check_output_reformats(OutputEntry* entry, FieldResolutionContext* context);

// Whether text of one encoding is converted into a target of another: where the two do not
// read alike, and for the task's characters (the locale's) written into an ASCII target, which
// takes a letter beyond ASCII as the byte of Latin-1 a field of the records converted into it
// gives (the locale's UTF-8 would write it in two).
bool vh_text_converts_into(int32_t from, int32_t target);

// The encoding a target's listed reformat converts a field's value (of the data type given) from
// when it writes the field into the target, the records read being those of the inputs from
// first to last (a join side's): the field's own, or the one its value or those records give
// it, where the target reads that text otherwise; -1 when the value goes as it stands.
struct InputEntry;
int32_t vh_listed_text_converted_from(TaskDefinition* task, OutputEntry* entry,
                                      const InputEntry* first, const InputEntry* last,
                                      ProcessingContext* side, FieldDefinition* field,
                                      int32_t dataType);

// The most bytes n bytes of text of one encoding take in another, as a converted reformat item
// gives them room.
int32_t vh_text_converted_length(int32_t n, int32_t from, int32_t to);

// The plan of the target's reformat, or none when neither the target nor any of its selection
// groups has one and the target does not number its records: one entry, or one per group (by
// the group's number) when groups have lists of their own; a group without one takes the
// target's list, else the whole record (of at most longest bytes). Values are evaluated on the
// record side. *length receives the length of the longest record the plan builds. Under an
// input reformat (reshaped), the items, a layout's fields among them, read the fields where the
// reshaped records hold them; a field those records do not hold is reported (317) before the run.
OutputReformatPlan* vhorfmi(TaskDefinition* task, OutputEntry* entry,
                            ProcessingContext* side, int32_t longest,
                            int32_t* length, const InputReformat* reshaped = nullptr);

// The plan of a target's header record (see vhoprfmt.h): its header items laid out as a list's,
// separated as the target's items are; none when the target has no header items. *length
// receives the header's length.
OutputReformatPlan* vh_header_reformat_plan(TaskDefinition* task, OutputEntry* entry,
                                            ProcessingContext* side, int32_t* length);

// The records a join target was given so far (given). A target that numbers its records within
// each partition (RECORDNUMBER EACHPARTITION) is told where its partitioner places each record
// by its place among the target's records: dealt round robin over `partitions` partitions,
// `amount` records a turn from the first partition on, with the records each partition was given
// in byPartition (one count a partition); or a new partition begun after every partitionSize
// records. Both 0: numbered across the target.
struct JoinedTargetNumbers {
  double given;
  int32_t partitions;
  int64_t amount;
  double* byPartition;
  int64_t partitionSize;
};

// The build of a join target's records through the layout its reformat is bound to, when the
// layout converts, encloses or delimits the sides' fields: the layout's items laid out as a
// list's over joined records, joined being their context (each side's field read within its
// side's part of the record; a record without the side has none of its values, as the side's
// listed fields have none; its bits and whole arrays are written as a plain record's are). An
// XML layout's records are built as a plain record's XML layout builds them: fixed, or by the
// layout's record descriptor from one value a field when its values vary in length. *length
// receives the longest record it builds. A record's number (RECORDNUMBER) counts from the
// target's first number (its RECORDNUMBER START, else 1) by *numbers, which each build adds its
// record to (the target's reformats share one count). fillByte fills a missing side's values
// and short values the target takes as they are: the join's fill byte in the target's encoding,
// as the join's listed items are filled.
struct JoinedLayoutBuild;
JoinedLayoutBuild* vhorfmi_joined(TaskDefinition* task, OutputEntry* entry, LayoutItem* items,
                                  ProcessingContext* joined, int32_t longest, uint8_t fillByte,
                                  int32_t* length, JoinedTargetNumbers* numbers);
// The entry of the build for the writer of a join's target handed the joined records
// (JoinedTargetWriter), the target's own record number (RECORDNUMBER) put in front of it here,
// in the join, as for the records the join lays out; *length grows by the number's bytes.
ReformatInputDescriptor* vhorfmi_joined_writer_entry(JoinedLayoutBuild* build,
                                                     TaskDefinition* task, OutputEntry* entry,
                                                     ProcessingContext* joined, int32_t* length);

// A join's target whose writer is handed the joined records and lays each out itself, after its
// partitioner has placed it: its records are numbered as the writer numbers its own (within
// each partition when the target says so), and its scheme's conditions read the sides' fields
// and the sources of the joined record. layouts holds a build over the joined record
// (vhorfmi_joined_writer_entry) for each record group of the target (layoutCount of them, one
// for a target without groups), the one a record is laid out by being that of the group that
// took it; a null build writes the sides' records as they stand behind the joined record's
// header. layoutLength: the longest record a build makes. conditions: the scheme's conditions
// over joined records in its order (conditionCount of them), none for a scheme of no
// conditions.
struct ConditionEvalNode;
struct JoinedTargetWriter {
  ReformatInputDescriptor** layouts;
  int32_t layoutCount;
  int32_t layoutLength;
  ConditionEvalNode** conditions;
  int32_t conditionCount;
};
// What the join puts behind each joined record it hands such a writer: the record's sources
// (vhjoin_joined_sources) and the number of the target's group that took it (0 without
// groups), each a 16-bit word in the machine's order. The writer reads them and lays out the
// joined record without them.
constexpr int32_t kJoinedWriterTrailer = 4;
inline void vhorfmi_put_joined_trailer(unsigned char* at, uint16_t sources, int32_t group) {
  const auto number = static_cast<uint16_t>(group);
  std::memcpy(at, &sources, sizeof sources);
  std::memcpy(at + 2, &number, sizeof number);
}
// Reads the trailer of a record of length bytes as handed; answers the joined record's length.
inline int32_t vhorfmi_joined_trailer(const char* record, int32_t length, uint16_t* sources,
                                      int32_t* group) {
  const int32_t joined = length - kJoinedWriterTrailer;
  uint16_t number = 0;
  std::memcpy(sources, record + joined, sizeof *sources);
  std::memcpy(&number, record + joined + 2, sizeof number);
  *group = number;
  return joined;
}
// The writer's set-up the entry of a join target's writer carries in its output set-up word
// (outputSetupData), none for every other entry; vhorfmi makes such an entry's plan of it.
const JoinedTargetWriter* vhorfmi_joined_writer(const OutputEntry* entry);
void vhorfmi_set_joined_writer(OutputEntry* entry, const JoinedTargetWriter* writer);
// Lays the joined record of length bytes out at out; answers its length, cut to room. sources
// holds the slots of the sides' records among their inputs (vhjoin_joined_sources): each side's
// fields are read where its record's own input puts them.
int64_t vhorfmi_joined_build(JoinedLayoutBuild* build, const unsigned char* joined,
                             int32_t length, uint16_t sources, char* out, int64_t room);
// The setup of a join target that lists the sides' fields: answers the length of the separator
// the target writes between its items (0 for none) and points *separator at its bytes. (A names
// record of a join's target is written by the copy that writes its records, see vhoupfn.)
int32_t vhorfmi_joined_items(TaskDefinition* task, OutputEntry* entry, const char** separator);

// The encoding (id) of a file target whose line ends and blank are not ASCII's: an EBCDIC code
// page, or UTF-16 or UTF-32 in a settled byte order; 0 for any other target.
int32_t vhorfmi_own_characters_target(OutputEntry* entry);

struct ReformatInputDescriptor;
// Puts the automatic record number in front of every record the entry builds: a record-number
// value field of ten unsigned decimal digits (its field processing information registered on
// the side) becomes the entry's first step, the steps it had following it; in a delimited
// target (separatorLength above 0) the target's separator follows the number. conversion is the
// target's conversion into its encoding, or null. *longestAdded and *shortestAdded receive the
// most and the fewest bytes the new step adds to a record. An entry whose records a record
// descriptor writes is internal error "vhrnauto" 1.
void vhrnauto(ReformatInputDescriptor* entry, ProcessingContext* side, uint8_t fillByte,
              int32_t longest, int32_t separatorLength, const void* conversion,
              int32_t* longestAdded, int32_t* shortestAdded);

// The entry that lays the given fields out one after another, as a target's item list does:
// fields copied from the record as read, values evaluated on the side (a text of an offset-table
// record as wide as its fixed place). *length receives the length of the records it builds
// (without separators). With separateDelimited, a delimited field that follows another is
// separated from it by the separator the build is given. A delimited array (a field that
// repeats, or a repeated group) is laid out as all of its fields, each as it stands, separated
// as delimited fields are.
ReformatInputDescriptor* vhgrfmi(ProcessingContext* side, uint8_t fillByte,
                                 int32_t longest, FieldDefinition** fields,
                                 int32_t count, int32_t* length, bool separateDelimited = false);

// The value object of a reformat input item that the merging reads through a code-base function
// value: the value the item reads, and the function value over it.
class ReformatItemValue {
 public:
  virtual ~ReformatItemValue() = default;
  virtual const ValueDescriptor& itemArgument() const = 0;
  // A new function value over the argument (the caller owns it).
  virtual FunctionValue* newItemValue(const ValueDescriptor& argument) const = 0;
};

// The engine value record of an item's function value (registered with the invocation's main
// object collector): *length its length in bytes (a length in bits rounded up), *fixedLength for
// a value of fixed length the same with a length in bits rounded down, else 0.
ProcessingDescriptor* vhgrfmi_item_value(const ReformatItemValue& item, int32_t* length,
                                         int32_t* fixedLength);

// When a value of the entries' steps or of the target's conditions is read more than once for a
// record, every entry gets one per-record result cache over them all, which is answered: the
// target's selection then reads its conditions through it (vh_output_selection_share_values),
// so that the conditions and the steps read one evaluation of a value (a random number, a
// function of the library's). None leaves the entries as they are; so does an entry that builds
// through a target descriptor.
RecordValueMemo* vhrfm_share_values_with_selection(ReformatInputDescriptor** entries,
                                                   int32_t count,
                                                   const RecordSelection* selection);

// Lets the steps of the plan read a value the run's key set-up copies into the key area in
// front of each record instead of evaluating it again for the target: a step evaluating a value
// of an offset table (a text of an XML source's varying records) whose copy the area holds, of
// the same value and length, unconverted, never null and not padded, reads the copy at areaAt
// (the area's offset from the record's data, negative) plus the copy's place. Only a run whose
// targets get every record with its area in front may call it. Answers the steps changed.
int32_t vhrfm_read_key_copies(OutputReformatPlan* plan, const KeyAreaPlan* area, int32_t areaAt);
