// What the planning asks of a parsed task (how many records it will see, whether it reformats
// its input, whether an output is partitioned by size), and small routines the task language's
// actions share: list items, the message sink of code-base components, the /DYNAMICLAYOUT record
// allocators and the writer of a text to the message log.
#pragma once

#include <cstdint>
#include <cstdio>

struct BaseLayoutEntry;
struct FieldResolutionContext;
struct KeyDefinition;
struct DynamicLayoutDefinition;
struct LayoutModification;
struct MessageRecord;
struct NameReference;
struct TaskDefinition;
struct ValueSpec;

// Records of a size: kind 2 (records) the size itself, kind 0 (bytes) the size divided by the
// average record length. A size not above 0 or another kind is an internal error.
double vhparserinfo_records_from_size(int32_t unitKind, double averageLength, double size);

// The average record length of a length range: smallest + floor((g - s) x 983 / ((g - s) + 983)),
// at least 1.
double vhparserinfo_average_length(int32_t greatest, int32_t smallest);

// The estimated number of input records, raised to a whole number; 1 when it covers every input,
// 0 when a source gives neither a data size nor a record length.
int vhparserinfo_estimate_records(const TaskDefinition* task, double* count);

// The task's record count setting when given (1); else the estimate when complete (1); else -1
// (0).
int vhparserinfo_record_count(const TaskDefinition* task, double* count);

// 1 when the task reformats its input at task level.
int vhparserinfo_has_input_reformat(const TaskDefinition* task);

// A list item of the semantic actions (72 bytes, zeroed).
struct SemanticListItem {
  const char* name;
  const char* text;
  int64_t textLength;
  uint32_t flags[8];
  void* value;
  SemanticListItem* next;
};
static_assert(sizeof(SemanticListItem) == 72);

SemanticListItem* semantic_list_item_new();
// The number of items of a list.
int vhparserinfo_list_count(const SemanticListItem* first);

// 1 when some field of a group-by list carries a summarization date/time period (BYDAY, BYMONTH
// and the like): the planning then gives up the high-performance aggregation.
int vhparserinfo_any_date_period(const KeyDefinition* first);

// Completes every item of a field-item list against the context, each from field attributes
// reset to their defaults (the key field check: 2699, 1895, 2330 at severity 32). Returns 1 when
// every item is valid.
int vhfield_items_complete(KeyDefinition* first, FieldResolutionContext* context);

// 1 when some file output has a partition scheme restricted by partition size and distributed at
// random or by field; else 0.
int vhparserinfo_size_partitioned_output(const TaskDefinition* task);

int64_t vh_text_length_as_given(const char* text, int64_t length);

// The message sink of code-base components: report or raise a chain of messages.
struct MessageSink {
  void (*report)(void* context, MessageRecord* chain);
  void (*raise)(void* context, MessageRecord* chain);
};
void vhmsgsink_init(MessageSink* sink);
void vhmsgsink_report(void* context, MessageRecord* chain);
[[noreturn]] void vhmsgsink_raise(void* context, MessageRecord* chain);

// Writes a text to the message log stream under the message-output lock; nothing for no text.
void vhmsglog_write_text(FILE* stream, const char* text);

// Allocators of the /DYNAMICLAYOUT records (permanent area).
DynamicLayoutDefinition* vhtrl_new_spec();
LayoutModification* vhtrl_new_modification(int32_t kind, NameReference* field,
                                           NameReference* anchor, ValueSpec* newField,
                                           const char* alias, int32_t aliasLength,
                                           int32_t nullOption);
int32_t* vhtrl_new_pair();
int32_t* vhtrl_new_flags();
int32_t* vhtrl_new_quad();

// The partition statistics of an output partitioner; an aggregation path's merge folds one into
// another of its kind.
class PartitionStatistics {
 public:
  virtual ~PartitionStatistics() = default;
  virtual void merge(const PartitionStatistics& other) = 0;
};

// Statistics of one output partition of an aggregation path: either its partitioner's object or
// the plain figures.
struct AggregationPartitionEntry {
  PartitionStatistics* statistics;
  int32_t greatest;     // kept greatest
  int64_t totals[4];    // added up
};

// Statistics of an aggregation path; the paths run one after another and their statistics merge
// into one accumulated record.
struct AggregationPathStatistics {
  int64_t identity[2];        // taken from the newest record
  double totals[2];           // added up
  int32_t greatest;           // kept greatest
  double* greatestValue;      // the pointed-to value kept greatest
  int32_t partitionCount;
  AggregationPartitionEntry* partitions;
};

// Merges a path's statistics into the accumulated record; with nothing accumulated yet the new
// record becomes the accumulated one.
void vhaggpath_merge_statistics(AggregationPathStatistics* fresh,
                                AggregationPathStatistics** accumulated);

