// Grid sources and targets of a defined task; see vhgrid.h.
#include "engine/execution/vhgrid.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/PartitionSchemeFuntions.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/fields/vhrnbyrf.h"
#include "engine/files/FileChain.h"
#include "engine/language/vhsymref.h"
#include "engine/tasks/vhvcopt.h"
#include "engine/execution/RunContext.h"

namespace {

// The sources a grid call looks at: the current join side's, else the task's.
InputList* gridSources(TaskDefinition* task) {
  return task->currentJoinSide != nullptr ? &task->currentJoinSide->inputs : &task->inputList;
}

ByteText* copyTerminator(const ByteText* terminator) {
  if (terminator == nullptr) return nullptr;
  auto* copy = static_cast<ByteText*>(vhgtmps(sizeof(ByteText)));
  *copy = *terminator;
  return copy;
}

char* permanentCopy(const char* text, int length) {
  if (length < 0) length = 0;
  auto* copy = static_cast<char*>(vhgtmps(static_cast<int64_t>(length) + 1));
  if (length > 0 && text != nullptr) std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  return copy;
}

// Links a new source into the task's list after the join model: after the current side's last
// entry, or as the only entry of an empty side, or at the end of the list without a side.
void linkSource(TaskDefinition* task, InputEntry* entry) {
  JoinSide* side = task->currentJoinSide;
  InputList* all = &task->inputList;
  if (side == nullptr || side->inputs.tail != nullptr) {
    InputEntry* after = side != nullptr ? side->inputs.tail : all->tail;
    if (after != nullptr) {
      entry->next = after->next;
      after->next = entry;
    } else {
      all->head = entry;
    }
    if (after == all->tail) all->tail = entry;
    if (side != nullptr) side->inputs.tail = entry;
    return;
  }
  side->inputs.head = side->inputs.tail = entry;
  if (side == task->joinSides) {
    entry->next = all->head;
    all->head = entry;
    if (all->tail == nullptr) all->tail = entry;
  } else {
    if (all->tail != nullptr) all->tail->next = entry; else all->head = entry;
    all->tail = entry;
  }
}

}  // namespace

GridFileTemplate* vhgrid_new_template(TaskDefinition* task) {
  auto* format = new GridFileTemplate{};
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) vhinterr("vhgrid", 1);
  collector->add(format);
  InputList* list = gridSources(task);
  for (InputEntry* entry = list->head; entry != nullptr; entry = entry->next) {
    if (vhgtityp(entry) == 1) {
      auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
      auto* file = static_cast<FileSourcePart*>(spec->specPart);
      format->recordFormat = spec->recordFormat;
      format->recordTerminator = copyTerminator(spec->recordTerminator);
      format->maxRecordLength = entry->maxRecordLength;
      format->minRecordLength = entry->minRecordLength;
      format->encoding = file != nullptr ? file->encoding : 8;
      format->byteOrderMark = file != nullptr ? file->byteOrderMark : 0;
      break;
    }
    if (entry == list->tail) break;
  }
  return format;
}

void vhgrid_add_source(const char* name, int length, int descriptor,
                       const GridFileTemplate* format, TaskDefinition* task) {
  InputEntry* entry = nullptr;
  vh_new_file_input(&entry, nullptr);
  int highest = -1;
  for (InputEntry* e = task->inputList.head; e != nullptr; e = e->next) {
    if (e->number > highest) highest = e->number;
  }
  entry->number = highest + 1;
  auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  auto* file = static_cast<FileSourcePart*>(spec->specPart);
  file->name = nullptr;
  file->nameLength = descriptor;
  file->previousTaskName = permanentCopy(name, length);
  file->previousTaskNameLength = length > 0 ? length : 0;
  spec->recordFormat = format->recordFormat;
  spec->recordTerminator = copyTerminator(format->recordTerminator);
  entry->maxRecordLength = format->maxRecordLength;
  entry->minRecordLength = format->minRecordLength;
  file->encoding = format->encoding;
  file->byteOrderMark = format->byteOrderMark;
  linkSource(task, entry);
}

void vhgrid_add_target(const char* name, int length, int descriptor,
                       const GridFileTemplate* format, TaskDefinition* task) {
  OutputEntry* entry = nullptr;
  vh_new_file_output(&entry, nullptr);
  auto* file = static_cast<TargetFilePart*>(entry->targetSpecification->specPart);
  file->name = nullptr;
  file->nameLength = descriptor;
  file->followingTaskName = permanentCopy(name, length);
  file->followingTaskNameLength = length > 0 ? length : 0;
  entry->targetSpecification->recordFormat = format->recordFormat;
  entry->targetSpecification->recordTerminator = copyTerminator(format->recordTerminator);
  entry->maxRecordLength = format->maxRecordLength;
  entry->minRecordLength = format->minRecordLength;
  file->encoding = format->encoding;
  file->byteOrderMark = format->byteOrderMark;
  if (task->outputList.tail != nullptr) {
    task->outputList.tail->next = entry;
  } else {
    task->outputList.head = entry;
  }
  task->outputList.tail = entry;
}

void vhgrid_add_partition(const char* name, int length, int value,
                          const GridFileTemplate* format, TaskDefinition* task) {
  PartitionScheme* scheme = task->partitionSchemes;
  while (scheme != nullptr && scheme->schemeName.length != 0) scheme = scheme->nextScheme;
  TargetFilePart* target = nullptr;
  for (OutputEntry* e = task->outputList.head; scheme != nullptr && e != nullptr; e = e->next) {
    auto* file = static_cast<TargetFilePart*>(e->targetSpecification->specPart);
    if (e->targetSpecification->specKind == 1 && file != nullptr &&
        file->partitionDefinition == scheme) {
      target = file;
      break;
    }
  }
  if (scheme != nullptr && target == nullptr) vhinterr("vhgrid", 2);  // a scheme without target
  if (scheme == nullptr) {
    vh_new_partition_scheme(&scheme);
    vh_new_partition_size_option(&scheme->sizeOption);
    scheme->sizeOption->sizeKind = 2;
    scheme->sizeOption->sizeValue.count = 0;
    scheme->distribution = 0;
    RandomChunkSize* turn = nullptr;
    vh_new_random_chunk_size(&turn);
    turn->chunkSize = 100.0;
    turn->chunkUnit = 2;
    scheme->distributionDetails = turn;
    if (task->partitionSchemesTail != nullptr) {
      task->partitionSchemesTail->nextScheme = scheme;
    } else {
      task->partitionSchemes = scheme;
    }
    task->partitionSchemesTail = scheme;
    vhgrid_add_target(" ", 1, -1, format, task);
    target = static_cast<TargetFilePart*>(task->outputList.tail->targetSpecification->specPart);
    // Partitioned by the scheme itself: it has no name to be found by.
    auto* reference = static_cast<NameReference*>(vhgtmps(sizeof(NameReference)));
    *reference = NameReference{0, "", 1, nullptr};
    target->partitionScheme = reference;
    target->partitionDefinition = scheme;
  }
  ++scheme->sizeOption->sizeValue.count;
  auto* item = static_cast<PartitionTargetItem*>(vhgtmps(sizeof(PartitionTargetItem)));
  const int32_t kept = length > 0 ? length : 0;
  *item = PartitionTargetItem{value, {kept, permanentCopy(name, length)}, nullptr};
  auto** last = reinterpret_cast<PartitionTargetItem**>(&target->partitionItems);
  while (*last != nullptr) last = &(*last)->next;
  *last = item;
}

namespace {

constexpr int kMsgGridNoMemory = 84;  // INMEM
constexpr int kMsgTaskEnded = 77;     // ends without displaying the messages

// Capability bits of the analysis.
constexpr int32_t kGridStart = 7;
constexpr int32_t kAll = -1;

// The reasons found, in order, and the bits they leave.
struct GridReasons {
  std::string text;
  int32_t bits = kGridStart;
  void add(const char* reason, int32_t set, int32_t clear) {
    if (!text.empty()) text += ',';
    text += reason;
    bits = (bits & ~clear) | set;
  }
};

bool sameTerminator(const ByteText* a, const ByteText* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->length == b->length &&
         (a->length <= 0 || std::memcmp(a->bytes, b->bytes, static_cast<size_t>(a->length)) == 0);
}

// A named source whose record format and its details are the template's.
bool matchesTemplate(const InputEntry* entry, const GridFileTemplate* format) {
  if (entry->sourceKind != 2 || entry->sourcePart == nullptr) return false;
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  return spec->recordFormat == format->recordFormat &&
         sameTerminator(spec->recordTerminator, format->recordTerminator) &&
         entry->maxRecordLength == format->maxRecordLength &&
         entry->minRecordLength == format->minRecordLength;
}

bool bulkSelection(const TaskDefinition* task) {
  return task->collectCount != 0 || task->ignoreRecordCount != 0 ||
         task->skipRecordCount != 0 || task->stopAfterCount != 0;
}

int32_t countSources(const InputList& list) {
  int32_t n = 0;
  for (const InputEntry* e = list.head; e != nullptr; e = e->next) {
    ++n;
    if (e == list.tail) break;
  }
  return n;
}

// The sources' reasons: the template, the bulk record selection, what a grid node cannot read.
void sourceReasons(TaskDefinition* task, GridReasons* r) {
  InputList* list = gridSources(task);
  if (list->head == nullptr) {
    r->add("GVNOINPUTS", 0, kAll);
    return;
  }
  const GridFileTemplate* format = vhgrid_new_template(task);
  for (InputEntry* e = list->head; e != nullptr; e = e->next) {
    if (!matchesTemplate(e, format)) r->add("GVMIXEDINPUTS", 0, 6);
    if (e->sourceKind != 2 || e->sourcePart == nullptr) {
      r->add("GVBADINPUT", 0, 6);
    } else {
      const auto* spec = static_cast<const SourceSpecification*>(e->sourcePart);
      if (spec->skipRecords != 0 || spec->stopAfter != 0) r->add("GVBULKPROC", 8, 0);
      // Records a grid node cannot take from the middle of the stream: a Micro Focus variable
      // file's (a header first) or a line-sequential file's.
      if (spec->recordFormat == kFormatMfVariable ||
          spec->recordFormat == kFormatMfLineSequential) {
        r->add("GVBADINPUT", 0, 6);
      }
      // Not a file: a procedure, a program's buffer or a database.
      const auto* file =
          spec->specKind == 1 ? static_cast<const FileSourcePart*>(spec->specPart) : nullptr;
      if (spec->specKind != 1) r->add("GVBADINPUT", 0, 6);
      if (file != nullptr) {
        // Read by its index (INDEXED or VSAM) rather than in sequence.
        if (file->organisation != 0 && file->organisation != 3) r->add("GVBADINPUT", 0, 6);
        // An XML document, read through the source object its specification attaches.
        if (file->xmlSource != nullptr || e->accessKind == 2) r->add("GVBADINPUT", 0, 6);
        // A labelled or multi-volume tape.
        if (file->tapeLabel != nullptr || file->volumeNumber != 0 || file->tapeFlags[0] != 0 ||
            file->tapeFlags[1] != 0) {
          r->add("GVBADINPUT", 0, 6);
        }
      }
    }
    if (e == list->tail) break;
  }
}

// 1 when the side (position: 1 left, 2 right) keeps its unpaired records: /JOIN UNPAIRED without
// sides, or naming the side (read from the statement: the task's checks mark the sides when it
// runs).
bool keepsUnpaired(const TaskDefinition* task, const JoinSide* side, int32_t position) {
  if (side->keepUnpaired != 0) return true;
  const JoinSpec* spec = task->joinSpec;
  if (spec == nullptr || spec->unpaired == 0) return false;
  if (spec->unpairedSides == nullptr) return true;
  for (const UnpairedSide* u = spec->unpairedSides; u != nullptr; u = u->next) {
    if (u->side == position) return true;
  }
  return false;
}

// Summary functions whose value depends on the order of the records summarised (FIRST, LAST):
// a summary with one of them asks for a stable order.
constexpr int32_t kSummaryFirst = 12;
constexpr int32_t kSummaryLast = 13;

// One "GVSTABLESUM" for each summary of the task that asks for a stable order. A copy has no
// summary: its completion drops it.
void stableSummaryReasons(const TaskDefinition* task, GridReasons* r) {
  if (task->taskType == 3) return;
  for (auto* e = static_cast<const SummaryFieldEntry*>(task->summarizedFields); e != nullptr;
       e = e->next) {
    if (e->function == kSummaryFirst || e->function == kSummaryLast) {
      r->add("GVSTABLESUM", 0, 4);
    }
  }
}

// True when the condition tree asks the origin of a record: an ALIAS test compares the number of
// the source a record came from (operand form 1). Named conditions are walked through their
// own list, not through references.
bool asksRecordOrigin(const ConditionNode* node) {
  while (node != nullptr) {
    switch (node->nodeKind) {
      case kConditionAnd:
      case kConditionOr:
        if (asksRecordOrigin(static_cast<const ConditionNode*>(node->left))) return true;
        node = static_cast<const ConditionNode*>(node->right);
        break;
      case kConditionComparison: {
        const auto* left = static_cast<const ValueSpec*>(node->left);
        return left != nullptr && left->valueFlags == 1;
      }
      default:
        return false;
    }
  }
  return false;
}

bool usesRecordOrigin(const TaskDefinition* task) {
  for (const NamedCondition* c = task->namedConditions; c != nullptr; c = c->next) {
    if (asksRecordOrigin(c->condition)) return true;
  }
  return false;
}

// A join's reasons: its sides' presorted settings, sources and unpaired records.
void joinReasons(TaskDefinition* task, GridReasons* r, int32_t* firstCounter) {
  r->add("GVJOIN", 0, 4);
  int32_t position = 0;
  for (JoinSide* side = task->joinSides; side != nullptr; side = side->next) {
    ++position;
    if (side == task->currentJoinSide) {
      if (side->sorted != 1) {
        *firstCounter += 4;
      } else if (countSources(side->inputs) > 1) {
        r->add("GVPRESORTED", 0, 2);
      }
      continue;
    }
    if (side->inputs.head == nullptr) r->add("GVNOINPUTS", 0, kAll);
    if (keepsUnpaired(task, side, position)) r->add("GVJOINUNPAIRED", 0, kAll);
  }
}

}  // namespace

int32_t vhgrid_analyse(TaskDefinition* task, GridAnalysis* analysis) {
  *analysis = GridAnalysis{};
  GridReasons r;
  switch (task->taskType) {
    case 1:
      analysis->firstCounter += 4;
      r.add("GVSORT", 48, 0);
      break;
    case 2:
      r.add("GVSORT", 48, 0);
      if (countSources(task->inputList) > 1) r.add("GVPRESORTED", 0, 2);
      break;
    case 3:
    case 4:
      break;
    default:
      r.add("GVUNKNOWNTYPE", 0, kAll);
  }
  // A copy keeps its records' order unless its input side was set up for the grid with the flag.
  if ((task->taskType == 3 && task->copyOrder != 1) || task->stableSetting == 1) {
    r.add("GVSTABLE", 0, 4);
  }
  if (bulkSelection(task)) r.add("GVBULKPROC", 8, 0);
  sourceReasons(task, &r);
  // A task its completion would end is no task for the grid either. The task itself is left as
  // it is written: completing it here would add the default standard input and output to a task
  // without sources or targets (which the grid's own calls that follow would then keep beside
  // theirs) and settle its record formats in place before the run completes it. The checks that
  // read the task as written run here; the rest (fields, conditions, sources found and opened,
  // targets) run on a copy of the whole task completed apart.
  if (vhvcopt_count_faults(task) != 0 || vhvcopt_completion_fails(task) != 0) {
    vhperr_raise(kMsgTaskEnded, 1024, 0);
  }
  if (task->taskType == 4) joinReasons(task, &r, &analysis->firstCounter);
  for (const OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    if (e->selections != nullptr || e->reformatItemCount > 0 || e->reformat != nullptr) {
      analysis->targetCounter = 1;
      break;
    }
  }
  stableSummaryReasons(task, &r);
  // A target numbering its records (RECORDNUMBER), or reformatting them with a value of the
  // record number: an item of the record number, or of a value field derived from it, as the
  // task text wrote it.
  for (const OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    if (e->recordNumber != nullptr ||
        (e->reformatItemCount > 0 &&
         vhrnbyrf_written(static_cast<const LayoutItem*>(e->reformat), task) != 0)) {
      r.add("GVRECNUMBER", 16, 0);
      break;
    }
  }
  if (usesRecordOrigin(task)) r.add("GVRECORIGIN", 0, 6);
  if (vhctx()->userDefinedValues != nullptr) r.add("GVUSERVARS", 0, kAll);
  const InputList* list = gridSources(task);
  for (const InputEntry* e = list->head; e != nullptr; e = e->next) {
    if (infile_is_sap_source(e) != 0) {
      r.add("GVSAPSOURCE", 0, kAll);
      break;
    }
    if (e == list->tail) break;
  }
  analysis->bits = r.bits;
  analysis->reasonsLength = static_cast<int32_t>(r.text.size());
  analysis->reasons = static_cast<char*>(std::malloc(r.text.size() + 1));
  if (analysis->reasons == nullptr) {
    const int32_t one = 1;
    vhperr_raise(kMsgGridNoMemory, 1024, 2, kInsertInteger, &one, 4, kInsertText, "VHGRID", 6);
  }
  std::memcpy(analysis->reasons, r.text.c_str(), r.text.size() + 1);
  return r.bits;
}
