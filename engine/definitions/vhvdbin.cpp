// Validation of the database sources; see vhvdbin.h.
#include "engine/definitions/vhvdbin.h"

#include <strings.h>

#include <string>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/ColumnExtractionRecords.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckmsg.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/HalvornEngine/HalvornEngineInterfaces.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/definitions/vhdatabaseinputspec.h"
#include "engine/conversions/vhdts.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/files/FileChain.h"

namespace {

// Checks a task's database sources before the run and gives each one a specification that the run
// later reads through. SAP sources are first rewritten as database items, so that the same
// validation serves both; this has to happen before the sources are numbered and checked.
// Validation builds the specification, applies the column extractions, defines the fields, sets
// the entry's record format and hands the layout to the input. The specification hangs on the
// item, where the release at the end finds it again.
constexpr int kMsgCallerInputToDatabase = 1897;   // DBIPNSU
constexpr int kMsgCallerOutputOfDatabase = 1893;  // DBOPNSU
constexpr int kMsgInputReformat = 1857;           // DBINRFMTNOTALLOWED
constexpr int kMsgNoSourceForTable = 2098;        // TBLNTFND
constexpr int kCallerRecords = 4;                 // input and output type bit
// Names of tables compare ignoring the case of the ASCII letters.
bool sameName(const CountedText& name, const std::string& other) {
  // The lengths are compared first, so strncasecmp never reads past the end of the counted name,
  // which need not end in a null.
  return name.length == static_cast<int64_t>(other.size()) && name.data != nullptr &&
         strncasecmp(name.data, other.data(), other.size()) == 0;
}

}  // namespace

// The entry type and then the part's kind are tested before the cast, since databaseSource is an
// untyped pointer that can also hold a SAP specification.
DatabaseInputItem* vhvdbin_item(const InputEntry* entry) {
  if (vhgtityp(entry) != 8) return nullptr;
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  const auto* part = static_cast<const OtherSourcePart*>(spec->specPart);
  if (part->otherKind != kOtherKindDatabaseInput) return nullptr;
  return static_cast<DatabaseInputItem*>(part->databaseSource);
}

namespace {

// Takes the entry out of the task's sources; true when it was one of them.
bool detachSource(TaskDefinition* task, InputEntry* wanted) {
  // Walks with a trailing pointer so that head, tail and the neighbour's link can all be mended.
  // Taking B out of A, B, C links A to C; taking out C makes B the tail.
  InputList& list = task->inputList;
  InputEntry* before = nullptr;
  for (InputEntry* entry = list.head; entry != nullptr; entry = entry->next) {
    if (entry == wanted) {
      if (before == nullptr) list.head = entry->next; else before->next = entry->next;
      if (list.tail == entry) list.tail = before;
      entry->next = nullptr;
      return true;
    }
    // Stopping at the tail as well as at null lets a list be a stretch of a longer chain.
    if (entry == list.tail) break;
    before = entry;
  }
  return false;
}

}  // namespace

void vhvdbin_adopt_sap_sources(TaskDefinition* task) {
  constexpr int32_t kAccessFunction = 3;
  constexpr int32_t kSymbolSapConnection = 6;
  constexpr int32_t kNoSeparator = 2;
  bool detached = false;
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    if (infile_is_sap_source(entry) == 0) continue;
    auto* part = static_cast<OtherSourcePart*>(
        static_cast<SourceSpecification*>(entry->sourcePart)->specPart);
    if (part->databaseSource == nullptr) continue;
    // The SAP specification is read through this pointer until the new item is complete; only then
    // is databaseSource overwritten.
    const auto* sap = static_cast<const SapInputSpec*>(part->databaseSource);
    DatabaseSourceSpec* source = nullptr;
    vh_new_database_source_spec(&source);
    source->sourceKind = kAccessFunction;
    source->keywordLocation = sap->source->rfmLocation;
    source->detail = sap->source->function;
    source->connectionName = sap->source->connectionName;
    source->connectionSymbolKind = kSymbolSapConnection;
    source->connectionLocation = entry->location;
    DatabaseInputItem* item = nullptr;
    vh_new_database_input_item(&item);
    item->alias = sap->alias;
    item->source = source;
    item->encoding = sap->extractEncoding;
    item->treatAs = sap->treatAs;
    item->fromDbInput = 0;
    part->databaseSource = item;
    // Kind and pointer change together, because vhvdbin_item trusts the kind when it casts the
    // pointer.
    part->otherKind = kOtherKindDatabaseInput;
    entry->separatorMode = kNoSeparator;
    entry->fieldSeparator = nullptr;
    FunctionModuleSpec* function = sap->source->function;
    if (function != nullptr && function->callMode == 1 && function->parameterFileLocated == 1) {
      for (InputEntry* file = function->parameterFileFirst; file != nullptr;) {
        // The link is fetched first because detachSource clears it in the entry it removes.
        InputEntry* next = file->next;
        if (detachSource(task, file)) detached = true;
        if (file == function->parameterFileLast) break;
        file = next;
      }
    }
    if (entry == task->inputList.tail) break;
  }
  // Numbers change only when an entry has left the list: if the second of three sources goes, the
  // third becomes number 2.
  if (!detached) return;
  int32_t number = 0;
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    entry->number = ++number;
    entry->writtenNumber = number;
    if (entry == task->inputList.tail) break;
  }
}

void vhvdb_check_caller_exits(TaskDefinition* task) {
  if ((vhgtityp_all(&task->inputList) & kCallerRecords) != 0) {
    vhperr(kMsgCallerInputToDatabase, 1024, nullptr, 0);
  } else if ((vhgtotyp_all(&task->outputList) & kCallerRecords) != 0) {
    vhperr(kMsgCallerOutputOfDatabase, 1024, nullptr, 0);
  }
}

bool checkInputReformat(TaskDefinition* task) {
  if (task->reformat == nullptr) return true;
  // Clearing the reformat first means that a later source of the same task finds none and does not
  // repeat the message.
  task->reformat = nullptr;
  vhck_report(kMsgInputReformat, 32, nullptr);
  return false;
}

TDatabaseInputSpec* vhvdbin_input_spec(const InputEntry* entry) {
  DatabaseInputItem* item = vhvdbin_item(entry);
  return item != nullptr ? static_cast<TDatabaseInputSpec*>(item->inputSpec) : nullptr;
}

bool vhvdbin_validate_source(InputEntry* entry, int32_t joinSide, TaskDefinition* task) {
  DatabaseInputItem* item = vhvdbin_item(entry);
  if (item == nullptr || item->source == nullptr) return true;
  auto* spec = new TDatabaseInputSpec();
  // The current collector is given the specification, so the failure paths below drop only its
  // input and do not delete the object.
  objectcollector_current()->add(spec);
  item->inputSpec = spec;
  bool built = spec->build(*item, &entry->location, task);
  if (built) {
    bool extracted = true;
    // The walk goes on after a match or a failure, so several extraction tables may name one
    // source and each gets applied.
    for (ColumnExtractionTable* t = task->columnExtractions; t != nullptr; t = t->nextTable) {
      if (!sameName(t->tableName, spec->getName())) continue;
      t->matchedSource = entry;
      if (!spec->getLayout().applyColumnExtractions(*t)) extracted = false;
    }
    if (extracted) spec->getLayout().warnAboutDefaultNumericColumns();
    built = extracted;
  }
  // Fields are defined whenever the specification has a name, even if building or extracting
  // failed; the source still fails through built.
  const bool defined =
      !spec->getName().empty() && spec->getLayout().defineSourceFields(spec->getName(), task,
                                                                        joinSide);
  bool result = built && defined && checkInputReformat(task);
  int32_t length = 0;
  bool fixed = true;
  spec->getLayout().getRecordLength(length, fixed);
  // Format and lengths are set for failed sources too. A fixed layout of 80 bytes gives 80 for
  // both lengths; a variable one of up to 80 gives a maximum of 80 and a minimum of 0.
  vhdts_set_format(entry, fixed ? kFormatFixed : kFormatVariable);
  entry->maxRecordLength = length;
  entry->minRecordLength = fixed ? length : 0;
  if (result && spec->getInput() != nullptr) {
    // An input that refuses the layout has said why; the source cannot be read.
    TValidationExceptionReporter reporter;
    result = spec->getInput()->setRecordLayout(spec->getLayout(), &reporter);
  }
  // Covers every way to fail above, so an input opened by a partly successful build is not kept.
  if (!result) spec->releaseInput();
  return result;
}

bool vhvdbin_validate_list(InputList* list, int32_t joinSide, TaskDefinition* task) {
  bool passed = true;
  for (InputEntry* entry = list->head; entry != nullptr; entry = entry->next) {
    // A failure is remembered but does not end the loop, so one pass reports the problems of all
    // sources in the list.
    if (!vhvdbin_validate_source(entry, joinSide, task)) passed = false;
    if (entry == list->tail) break;
  }
  return passed;
}

int vhvdbin_check_sources(TaskDefinition* task) {
  if (task->inputList.head == nullptr) vhinterr("vhvdbin", 2);
  int32_t number = 0;
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    // Every entry counts, not just database ones: a file followed by a database source gives the
    // latter number 2. The numbers are set before validation begins.
    ++number;
    if (DatabaseInputItem* item = vhvdbin_item(entry); item != nullptr && item->source != nullptr)
      item->source->sourceOrTargetNumber = number;
    if (entry == task->inputList.tail) break;
  }
  bool passed = true;
  if (task->joinSides != nullptr) {
    int32_t side = 0;
    for (JoinSide* group = task->joinSides; group != nullptr && passed; group = group->next) {
      // Sides are numbered from 1 in list order, while 0 below stands for a task without a join.
      passed = vhvdbin_validate_list(&group->inputs, ++side, task);
    }
  } else {
    passed = vhvdbin_validate_list(&task->inputList, 0, task);
  }
  // Leaving here keeps unmatched tables quiet after a failure, since a source that could not be
  // built was never compared with the extraction tables.
  if (!passed) return 0;
  for (const ColumnExtractionTable* t = task->columnExtractions; t != nullptr; t = t->nextTable) {
    if (t->matchedSource == nullptr) {
      vhck_report_text(kMsgNoSourceForTable, 32, &t->tableNameLocation, t->tableName.data,
                       static_cast<int32_t>(t->tableName.length));
    }
  }
  return 1;
}

void vhvdbin_release_sources(TaskDefinition* task) {
  auto release = [](const InputList& list) {
    for (const InputEntry* entry = list.head; entry != nullptr; entry = entry->next) {
      // Entries that are not database sources, or were not validated, yield no specification and
      // are passed over, so this also works after a validation that stopped early.
      if (TDatabaseInputSpec* spec = vhvdbin_input_spec(entry)) spec->releaseInput();
      if (entry == list.tail) break;
    }
  };
  if (task->joinSides != nullptr) {
    for (const JoinSide* side = task->joinSides; side != nullptr; side = side->next) {
      release(side->inputs);
    }
  } else {
    release(task->inputList);
  }
}
