// Option validation and completion; see vhvcopt.h.
#include "engine/tasks/vhvcopt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Generic/Utilities/vhdfswd.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhquiet.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/vhckj.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhcktask.h"
#include "engine/layouts/vhHeaderLayout.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/vhvdbin.h"
#include "engine/definitions/vhvdbout.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/conversions/vhvlencs.h"
#include "engine/fields/DelimiterOptions.h"
#include "engine/tasks/vhaggopt.h"
#include "engine/tasks/vhaggapp.h"
#include "engine/tasks/vhagghash.h"
#include "engine/tasks/vhaggrun.h"
#include "engine/language/vhgrpest.h"
#include "engine/definitions/vhckref.h"
#include "engine/api/vhwarn.h"
#include "engine/fields/FieldResolution.h"
#include "engine/files/FileChain.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/files/MainframeFileSpecHelper.h"
#include "engine/files/SourceFunctions.h"
#include "engine/files/WildcardExpansion.h"
#include "engine/files/vhXmlInput.h"
#include "engine/records/vhinf.h"
#include "engine/sort/vhmpptype.h"
#include "engine/records/vhods.h"
#include "common/ValueHandling/UnicodeFieldTests.h"

namespace {

constexpr int kTypeSort = 1;
constexpr int kTypeMerge = 2;
constexpr int kTypeCopy = 3;
constexpr int kTypeJoin = 4;
constexpr int kTypeAggregate = 5;
constexpr int kYes = 1;
constexpr int kNo = 2;
constexpr int kTagRecords = 2;           // tag processing: sort tags instead of whole records
constexpr int kInvalidWorkspace = 136;   // INWOSP: a default candidate that cannot be used
constexpr int kLongestWorkspacePath = 254;
constexpr int kWorkspaceReplaced = 771;  // WOARRE: names the work space used instead
constexpr int kDatabaseRecords = 8;       // input and output type bit of database records
constexpr int32_t kValueFieldKind = 3;
constexpr double kMegabyte = 1048576.0;
constexpr int kCommaDefault = 940;             // TFDD
constexpr int kEnclosingNeedsSeparator = 1413;  // ECSO
// The options a copy ignores, by the catalogue's texts.
constexpr int kSummaryIgnored = 318;        // SUIGCO
constexpr int kTagSortIgnored = 319;        // TSIC
constexpr int kSequenceCheckIgnored = 326;  // SCIC
constexpr int kXmlAggregationSources = 2555;  // MOSW

// The bulk record selection values of a task with where each was given.
struct BulkValue {
  double value;
  const TextPosition* location;
};

int bulkValues(const TaskDefinition* task, BulkValue out[4]) {
  out[0] = {task->skipRecordCount, &task->skipRecordLocation};
  out[1] = {task->stopAfterCount, &task->stopAfterLocation};
  out[2] = {task->ignoreRecordCount, &task->ignoreLocation};
  out[3] = {task->collectCount, &task->collectLocation};
  return 4;
}

// Run modes in which the default-key warning is not wanted (internal sub-runs).
bool quietRunMode() {
  int mode = 0;
  vhctx_get_run_mode(&mode);
  return mode == 3 || mode == 6;
}

void sortChecks(TaskDefinition* task) {
  if (task->keysCompareRoutine != nullptr) {
    if (task->keys != nullptr) vhck_report(308, 32, &task->keysLocation);
  } else if (task->keys == nullptr && !quietRunMode()) {
    vhck_report(294, 2, &task->keysLocation);
  }
  if (task->equalKeyRoutine != nullptr) {
    if (task->stableSetting == kYes) vhck_report(117, 32, &task->stableLocation);
    if (task->summaryOption == 1) vhck_report(97, 32, &task->summarizedFieldsLocation);
  }
}

void copyChecks(TaskDefinition* task) {
  if (task->keys != nullptr) {
    vhck_report(309, 2, &task->keysLocation);
    task->keys = nullptr;
  }
  if (task->stableSetting == kYes) {
    vhck_report(324, 2, &task->stableLocation);
    task->stableSetting = kNo;
  }
  if (task->checkSequence != 0) {
    vhck_report(kSequenceCheckIgnored, 2, &task->checkSequenceLocation);
    task->checkSequence = 0;
  }
  if (task->summarizedFields != nullptr || task->summaryOption == 1) {
    vhck_report(kSummaryIgnored, 2, &task->summarizedFieldsLocation);
    task->summarizedFields = nullptr;
    task->summaryOption = 0;
    task->summaryFieldList = nullptr;
  }
  if (task->recordMode == kTagRecords) {
    vhck_report(kTagSortIgnored, 2, nullptr);
    task->recordMode = 0;
  }
}

// Records the caller supplies: bulk selection needs files; a merge needs a source of records;
// a copy cannot both take released records and hand them back.
void callerInputChecks(TaskDefinition* task) {
  const InputEntry* first = task->inputList.head;
  if ((vhgtityp_all(&task->inputList) & 4) == 0) return;
  BulkValue values[4];
  for (int i = 0, n = bulkValues(task, values); i < n; ++i)
    if (values[i].value != 0) vhck_report(286, 32, values[i].location);
  if (vhgtityp(first) != 4) return;
  const auto* part = static_cast<const CallerSourcePart*>(first->sourcePart);
  const bool routine = part != nullptr && part->callerHandle != 0;
  if (!routine) {
    if (task->taskType == kTypeMerge) vhck_report(314, 32, nullptr);
    if (task->taskType == kTypeCopy && vhgtotyp(task->outputList.head) == 4)
      vhck_report(362, 32, nullptr);
  } else if (task->callerInputCount == 0 && task->taskType == kTypeMerge) {
    // Only a merge takes several routine inputs and needs their count; a sort's or a copy's
    // routine is its one input.
    vhck_report(313, 32, nullptr);
  }
}

// A decimal count of megabytes from the environment, or -1 when unset or not a number.
double megabytesFrom(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  if (*end != '\0' || value < 0) return -1;
  return static_cast<double>(value) * kMegabyte;
}

void environmentDefaults(TaskDefinition* task) {
  const double limit = megabytesFrom("TLV_CONFIGURED_MEM_LIMIT");
  if (task->memoryLimit <= 0 && limit >= 0) task->memoryLimit = limit;
  const double size = megabytesFrom("TLV_CONFIGURED_DATA_SIZE");
  if (size >= 0 && task->taskType != kTypeJoin) {
    task->inputList.dataSize = size;
    task->inputList.dataSizeUnit = 0;
  }
}

// Each sort or merge key written by name gets the field it names (the checks have reported a
// name that names none).
void completeKeyFields(TaskDefinition* task) {
  FieldResolutionContext context;
  fieldresolutioncontext_init(&context);
  context.task = task;
  for (KeyDefinition* key = task->keys; key != nullptr; key = key->next) {
    if (key->resolvedField != nullptr || key->field == nullptr) continue;
    key->resolvedField =
        fieldresolution_resolve_field(key->field, key->fieldReferenceKind == 1 ? 1 : 0, &context,
                                      &key->location);
  }
}

// A source that names a file but has lost its file part cannot be read.
bool withoutFilePart(const InputEntry* entry) {
  return entry->sourceKind == 2 && entry->sourcePart == nullptr;
}

// The /DBINPUT and /SAPINPUT sources and /DBOUTPUT targets: connected, their accesses and
// tables (or function modules) checked, the sources' columns made the task's fields and their
// database inputs created; the planned run drives them.
void validateDatabaseAccesses(TaskDefinition* task) {
  vhvdbin_adopt_sap_sources(task);
  bool database = false;
  for (const InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    if (vhvdbin_item(entry) != nullptr) database = true;
    if (entry == task->inputList.tail) break;
  }
  for (const OutputEntry* entry = task->outputList.head; entry != nullptr; entry = entry->next) {
    if (vhvdbout_item(entry) != nullptr) database = true;
  }
  if (!database) return;
  if ((vhgtityp_all(&task->inputList) & kDatabaseRecords) != 0) vhvdbin_check_sources(task);
  if ((vhgtotyp_all(&task->outputList) & kDatabaseRecords) != 0) vhvdbout_check_targets(task);
}

// A source with enclosing characters and a separator given: NONE or a separator given by a
// keyword (the blank of the default form) is refused, and so is a separator that opens or closes
// an enclosing pair.
void checkEnclosingSeparator(InputEntry* input, const TextPosition* location) {
  const SeparatorText* given = input->fieldSeparator;
  if (input->separatorMode == 2 || given == nullptr || given->separatorKind != 1) {
    vhck_report(kEnclosingNeedsSeparator, 32, location);
    return;
  }
  int32_t state = 0;
  ChainDelimiterOptions options{};
  vhdelimiteroptions_of_chain(input, input, &state, &options);
  vhdelimiteroptions_check_conflicts(input->enclosingCharacters, &options, location);
}

// The task is the one under validation until the validation returns or unwinds.
struct Validating {
  explicit Validating(TaskDefinition* task) { vhctx()->validatedTask = task; }
  ~Validating() { vhctx()->validatedTask = nullptr; }
};

}  // namespace

void vh_apply_task_collation(FieldDefinition* field, void* sequence) {
  if (field == nullptr || field->kind != kValueFieldKind) return;
  auto& value = field->value;
  if (value.lengthGiven != 0 || value.collationKind != 0 || value.collatingSequence != nullptr) return;
  if (unicode_field_needs_conversion(value.dataType, value.formatSettings) != 0) return;
  value.collatingSequence = sequence;
  value.collationKind = 1;  // a resolved reference
}

int vh_validated_task_type() {
  const auto* task = static_cast<const TaskDefinition*>(vhctx()->validatedTask);
  if (task == nullptr) vhinterr("VHVCOPT", 3);
  return task->taskType;
}

void* vh_validated_task_collation() {
  const auto* task = static_cast<const TaskDefinition*>(vhctx()->validatedTask);
  if (task == nullptr) vhinterr("VHVCOPT", 4);
  return task->defaultSequence;
}

int vhvcopt_input_list(InputList* list, TaskDefinition*) {
  if (list->tail != nullptr) list->tail->next = nullptr;
  int dropped = 0;
  InputEntry* kept = nullptr;
  InputEntry* last = nullptr;
  for (InputEntry* entry = list->head; entry != nullptr; entry = entry->next) {
    if (withoutFilePart(entry)) {
      dropped = 1;
      continue;
    }
    if (last == nullptr) kept = entry; else last->next = entry;
    last = entry;
  }
  if (last != nullptr) last->next = nullptr;
  list->head = kept;
  list->tail = last;
  if (list->head == nullptr) vh_set_input_as_descriptor(list, STDIN_FILENO);
  return dropped;
}

void vh_set_input_as_descriptor(InputList* list, int descriptor) {
  if (list->head != nullptr) vhinterr("SETINPUTASDESCRIPTOR", 1);
  InputEntry* in = nullptr;
  vh_new_file_input(&in, nullptr);
  if (in->sourcePart == nullptr) vhperr_raise(77, 1024, 0);
  // Standard input keeps its own name: its records start behind the task text read from it.
  char name[32] = "/dev/stdin";
  if (descriptor != STDIN_FILENO) std::snprintf(name, sizeof name, "/dev/fd/%d", descriptor);
  vhinf_set_name(in, name, static_cast<int32_t>(std::strlen(name)));
  list->head = list->tail = in;
}

void vhvcopt_xml_sources(TaskDefinition* task) {
  if (task->taskType != kTypeAggregate) return;
  const FileSourcePart* firstXml = nullptr;
  for (InputEntry* e = task->inputList.head; e != nullptr && firstXml == nullptr; e = e->next) {
    const FileSourcePart* file = vhinf_get_file(e);
    if (file != nullptr && file->xmlSource != nullptr) firstXml = file;
    if (e == task->inputList.tail) break;
  }
  if (firstXml == nullptr) return;
  for (InputEntry* e = task->inputList.head; e != nullptr; e = e->next) {
    const FileSourcePart* file = vhinf_get_file(e);
    const bool sameXml = file != nullptr && file->xmlSource != nullptr &&
                         file->nameLength == firstXml->nameLength &&
                         (file->nameLength <= 0 ||
                          std::memcmp(file->name, firstXml->name,
                                      static_cast<size_t>(file->nameLength)) == 0);
    if (!sameXml) {
      vhck_report(kXmlAggregationSources, 32, nullptr);
      return;
    }
    if (e == task->inputList.tail) break;
  }
}

void vhvcopt_join_inputs(TaskDefinition* task) {
  if (task->joinSides == nullptr) return;
  JoinSide* last = nullptr;
  for (JoinSide* side = task->joinSides; side != nullptr; side = side->next) {
    vhvcopt_input_list(&side->inputs, task);
    if (last != nullptr) last->inputs.tail->next = side->inputs.head;
    last = side;
  }
  task->inputList.head = task->joinSides->inputs.head;
  task->inputList.tail = last->inputs.tail;
}

void vh_default_comma_separator(InputEntry* input, const TextPosition* location) {
  if (input->enclosingCharacters == nullptr) return;
  if (input->separatorMode == 0) {
    auto* comma = static_cast<SeparatorText*>(vhgtmps(sizeof(SeparatorText)));
    comma->separatorKind = 1;
    comma->bytes = ",";
    comma->length = 1;
    comma->encoding = 8;  // ASCII
    input->fieldSeparator = comma;
    input->separatorMode = 1;
    vhck_report(kCommaDefault, 2, location);
    return;
  }
  checkEnclosingSeparator(input, location);
}

namespace {

// Whether the task's /SUMMARIZE names summary fields: a /SUMMARIZE without them is one entry
// with neither field nor function. An aggregate task writes the summaries of its fields for
// every grouping set; without fields it has nothing to fold (2281).
bool summarizesFields(const TaskDefinition* task) {
  const auto* first = static_cast<const SummaryFieldEntry*>(task->summarizedFields);
  return first != nullptr &&
         (first->next != nullptr || first->field != nullptr || first->function != 0);
}

// What a merge refuses of a sort's options (285), then the sort's own checks.
void mergeChecks(TaskDefinition* task) {
  BulkValue values[4];
  for (int i = 0, n = bulkValues(task, values); i < n; ++i)
    if (values[i].value != 0) vhck_report(285, 32, values[i].location);
  sortChecks(task);
}

}  // namespace

void vhvcopt_type_checks(TaskDefinition* task) {
  switch (task->taskType) {
    case kTypeMerge: {
      // A merge never sorts tags; the setting is dropped (the catalogue has no message of its
      // own for it).
      if (task->recordMode == kTagRecords) task->recordMode = 0;
      mergeChecks(task);
      break;
    }
    case kTypeSort:
      sortChecks(task);
      break;
    case kTypeCopy:
      copyChecks(task);
      break;
    case kTypeJoin:
      // The options a join ignores or refuses; its sides, keys and targets are checked once its
      // sources are complete.
      vhckj_check_options(task);
      break;
    case kTypeAggregate:
      if (!summarizesFields(task)) vhck_report(2281, 32, &task->summarizedFieldsLocation);
      vh_multilevel_checks(task);
      break;
    default:
      // No statement gives another type; refused as an unsupported request, never a stop.
      vhperr(269, 32, nullptr, 0);
  }
}

int vhvcopt_count_faults(TaskDefinition* task) {
  int faults = 0;
  // Reports are counted, other messages dropped.
  const QuietChecks counting(&faults);
  Validating validating(task);
  switch (task->taskType) {
    case kTypeMerge:
      mergeChecks(task);
      break;
    case kTypeSort:
      sortChecks(task);
      break;
    case kTypeCopy:
      break;  // what a copy ignores is dropped with a warning
    case kTypeJoin: {
      // The join's check drops the summary fields it refuses; the task keeps them.
      void* const summarized = task->summarizedFields;
      auto* const summaries = task->summaryFieldList;
      vhckj_check_options(task);
      task->summarizedFields = summarized;
      task->summaryFieldList = summaries;
      break;
    }
    case kTypeAggregate:
      if (!summarizesFields(task)) vhck_report(2281, 32, nullptr);
      vh_multilevel_checks(task);
      break;
    default:
      ++faults;  // refused as an unsupported request
  }
  callerInputChecks(task);
  vhvcopt_xml_sources(task);
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    if (entry->enclosingCharacters != nullptr && entry->separatorMode != 0)
      checkEnclosingSeparator(entry, &entry->location);
    if (entry == task->inputList.tail) break;
  }
  return faults;
}

namespace {

// True when completing a copy of the task in another process leaves the run every byte of its
// sources: each source is a named file that is read anew when opened. A source read from an open
// descriptor (standard input when the task names none, a descriptor given by number, a previous
// task), a file already opened for the task, or a pipe, a terminal or a socket by name would
// lose to the copy the bytes the completion looks at (a byte-order mark, a header line).
bool completedApart(const TaskDefinition* task) {
  const InputList& list = task->inputList;
  if (list.head == nullptr) return false;
  for (const InputEntry* entry = list.head; entry != nullptr; entry = entry->next) {
    if (entry->sourceKind == 2 && entry->sourcePart != nullptr) {
      const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
      if (spec->specKind == 1) {
        const auto* file = static_cast<const FileSourcePart*>(spec->specPart);
        if (file == nullptr || file->name == nullptr || file->nameLength <= 0 ||
            file->engineFile != nullptr) {
          return false;
        }
        const std::string name(file->name, static_cast<size_t>(file->nameLength));
        struct stat info {};
        // A name that is no file here (a pattern, a remote or missing file) is the
        // completion's to judge.
        if (stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) &&
            !S_ISBLK(info.st_mode)) {
          return false;
        }
      }
    }
    if (entry == list.tail) break;
  }
  return true;
}

// Exit statuses of the process that completes the copy.
constexpr int kCopyCompleted = 0;
constexpr int kCopyFailed = 1;

}  // namespace

int vhvcopt_completion_fails(TaskDefinition* task) {
  if (!completedApart(task)) return 0;
  const pid_t child = fork();
  if (child < 0) return 0;  // no copy to be had: the run completes the task itself
  if (child == 0) {
    // The copy: the whole process as it was, on this thread only. Completed as the run completes
    // it, with no message issued (what the code base reports on its own goes nowhere); any fault
    // of severity 32 or more, or a raise, fails it. It ends without running exit handlers or
    // writing the caller's buffered output a second time.
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere >= 0) {
      dup2(nowhere, STDOUT_FILENO);
      dup2(nowhere, STDERR_FILENO);
    }
    int faults = 0;
    vhperr_count_faults(&faults);
    vhperr_set_message_mode(0);
    vhrc_reset();
    bool ended = false;
    ErrorFrame frame{};
    vherrframe_guard(
        frame, [](ErrorFrame*, int*) { return kFrameJump; }, nullptr, [&] { vhvcopt(task); },
        [&] {
          vhmsg_discard_pending();
          ended = true;
        });
    _exit(ended || faults != 0 || vhrc_severity() > 2 ? kCopyFailed : kCopyCompleted);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 0;  // reaped by the caller's own handler: no answer
  }
  // A copy that stopped otherwise (a signal, an internal error) answers nothing: the run will
  // meet the same.
  return WIFEXITED(status) && WEXITSTATUS(status) == kCopyFailed ? 1 : 0;
}

void vhSetDefaultWorkspace(TaskDefinition* task) {
  char slots[3][PATH_MAX + 2];
  int lengths[3] = {0, 0, 0};
  int filled = 0;
  // TMPDIR is taken as it is; an empty value or one too long for a work-space path is reported,
  // the listed directories are used instead, and a second warning names the one used.
  const char* tmpdir = std::getenv("TMPDIR");
  const bool tmpdirTooLong =
      tmpdir != nullptr && (*tmpdir == '\0' || std::strlen(tmpdir) >= kLongestWorkspacePath);
  if (tmpdirTooLong) vhperr(kInvalidWorkspace, 2, nullptr, 0);
  for (int index = 0; filled < 3; ++index) {
    char candidate[PATH_MAX + 2];
    int length = kLongestWorkspacePath + 2;
    if (tmpdirTooLong) {
      static const char* const kListed[] = {"/usr/tmp/", "/tmp/", "/var/tmp/"};
      if (index >= 3) break;
      length = static_cast<int>(std::strlen(kListed[index]));
      std::memcpy(candidate, kListed[index], static_cast<size_t>(length));
    } else {
      vhdfswd(index, candidate, &length);
      if (length == 0) break;
    }
    candidate[length] = '\0';
    // A listed default that does not exist on this system is no work space.
    struct stat info;
    const bool fromTmpdir = tmpdir != nullptr && !tmpdirTooLong;
    if (!fromTmpdir && (stat(candidate, &info) != 0 || !S_ISDIR(info.st_mode))) continue;
    char resolved[PATH_MAX];
    const char* path = realpath(candidate, resolved) != nullptr ? resolved : candidate;
    int pathLength = static_cast<int>(std::strlen(path));
    if (pathLength > kLongestWorkspacePath) {
      vhperr(kInvalidWorkspace, 2, nullptr, 0);
      continue;
    }
    bool seen = false;
    for (int i = 0; i < filled; ++i) {
      int l = lengths[i];
      int plain = slots[i][l - 1] == '/' && (pathLength == 0 || path[pathLength - 1] != '/') ? l - 1 : l;
      if (plain == pathLength && std::memcmp(slots[i], path, static_cast<size_t>(pathLength)) == 0)
        seen = true;
    }
    if (seen) continue;
    std::memcpy(slots[filled], path, static_cast<size_t>(pathLength));
    if (pathLength == 0 || path[pathLength - 1] != '/') slots[filled][pathLength++] = '/';
    lengths[filled++] = pathLength;
  }
  if (tmpdirTooLong && filled > 0) {
    vhperr(kWorkspaceReplaced, 2, nullptr, 1, kInsertText, slots[0], lengths[0]);
  }
  for (int i = 0; i < filled; ++i) vh_add_workspace_directory(slots[i], lengths[i], task);
}

void vhvcopt(TaskDefinition* task) {
  Validating validating(task);
  if (task->stableSetting == 0) task->stableSetting = kNo;
  vhvcopt_type_checks(task);
  // Without sources the task reads standard input, without targets it writes standard output.
  if (task->inputList.head == nullptr) vh_set_input_as_descriptor(&task->inputList, STDIN_FILENO);
  if (task->outputList.head == nullptr) {
    // The descriptor of standard output, written as it is and never closed here.
    OutputEntry* out = nullptr;
    vh_new_file_output(&out, nullptr);
    TargetFilePart* file = vhopf_get_file(out);
    file->name = nullptr;
    file->nameLength = 1;
    task->outputList.head = task->outputList.tail = out;
  }
  callerInputChecks(task);
  // Database sources and targets exchange no records with the calling program; their
  // connections, accesses and tables are checked before anything else of theirs.
  if (((vhgtityp_all(&task->inputList) | vhgtotyp_all(&task->outputList)) & kDatabaseRecords) != 0) {
    vhvdb_check_caller_exits(task);
    validateDatabaseAccesses(task);
  }
  // Sources given as patterns become their files, and every source gets its name.
  vhwildcard_expand_sources(task);
  vhsourcefunctions_assign_names(task);
  // Delimited sources with enclosing characters need a field separator.
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    vh_default_comma_separator(entry, &entry->location);
    if (entry == task->inputList.tail) break;
  }
  // The inputs' enclosing characters, kept by the invocation: while there are any, delimited
  // fields are set up in their enclosed form.
  vh_set_enclosing_specs(vhcatenc(task->inputList.head, task->inputList.tail));
  // Every file source gets its mainframe form and its settled encoding; the sources must agree.
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    vhmainframefilespec_mark(entry);
    vhmainframefilespec_check_remote(entry);
    vhmainframefilespec_pass_vsam_counts(entry);
    vhfileencoding_resolve_input(entry, 0);
    // A source whose header names its fields defines their layout from its file.
    setUpHeaderLayout(task, entry, entry->number);
    if (entry == task->inputList.tail) break;
  }
  // XML sources open their documents, choose their layouts and settle their encodings.
  vhxmlinput_setup_sources(task);
  vhmainframefilespec_check_mixing(&task->inputList);
  vhfileencodingspec_complete_sources(task);
  vhvcopt_xml_sources(task);
  if (task->taskType == kTypeJoin) vhvcopt_join_inputs(task);
  else vhvcopt_input_list(&task->inputList, task);
  for (OutputEntry* entry = task->outputList.head; entry != nullptr; entry = entry->next) {
    vhfileencoding_resolve_output(task, entry);
    // A merge, copy or join must not write over what it reads (301, 418).
    if (vh_get_mpp_type() == kMppNone) vhoutput_conflicts(entry, task);
  }
  // The fields, conditions and selections of the task, each fault once at its place.
  vh_check_task_fields(task);
  // A join's sides, their keys (kinds, types, counts, sequences) and its targets, before the run.
  if (task->taskType == kTypeJoin) {
    FieldResolutionContext context{};
    fieldresolutioncontext_setup(&context, task);
    vhckj_check_streams(task, &context);
    vhckj_check_outputs(task, &context);
  }
  // The dimension set of a multi-level aggregate task, with its groups, hierarchies and labels.
  if (task->taskType == kTypeAggregate && task->summarizedFields != nullptr)
    vh_aggregation_resolve_and_check(task);
  // Value fields without a sequence of their own compare by the task's default sequence.
  if (task->defaultSequence != nullptr) {
    for (FieldDefinition* field = task->valueFields; field != nullptr;
         field = field->value.nextValueField) {
      vh_apply_task_collation(field, task->defaultSequence);
    }
  }
  completeKeyFields(task);
  if (task->workspaceDirectories == nullptr && task->sortworkDirectoryCount != 0)
    vhSetDefaultWorkspace(task);
  environmentDefaults(task);
}

namespace {

constexpr int kMsgTooManyGroupByFields = 2793;  // more than 32 group-by fields
constexpr int32_t kMostGroupByFields = 32;

// The bytes [first, end) of a field at a fixed place, or none.
bool fixedPlace(const void* field, int32_t* first, int32_t* end) {
  const auto* f = static_cast<const FieldDefinition*>(field);
  if (f == nullptr || f->kind != 2 || f->layout.positionPart == nullptr) return false;
  const PositionPart* at = f->layout.positionPart;
  if (at->subKind != 1 || at->positional.startPosition < 1 || at->positional.length <= 0)
    return false;
  *first = at->positional.startPosition - 1;
  *end = *first + at->positional.length;
  return true;
}

// A key the aggregation compares as the sort would: an ascending (or unordered) character
// field at a fixed place, compared by its bytes, no date part, no key options, and apart from
// every summary field (a key the summary writes over is copied into the sort's key area, which
// aggregation paths do not carry).
bool plainAscendingKey(const KeyDefinition* key, const SummaryFieldEntry* summaries) {
  if (key->order == 2 || key->datePart != 0 || key->keyFlags != 0) return false;
  int32_t first = 0;
  int32_t end = 0;
  if (!fixedPlace(key->resolvedField, &first, &end)) return false;
  const auto* f = static_cast<const FieldDefinition*>(key->resolvedField);
  const PositionPart* at = f->layout.positionPart;
  if (at->positional.dataType != 0 || at->positional.collatingSequence != nullptr ||
      f->layout.nullIndication > 1)
    return false;
  for (const SummaryFieldEntry* e = summaries; e != nullptr; e = e->next) {
    int32_t from = 0;
    int32_t to = 0;
    if (!fixedPlace(e->field, &from, &to) || (from < end && first < to)) return false;
  }
  return true;
}

// The summary list with its fields resolved (the run's summary set-up resolves them again), in
// the invocation's general area; none when a field does not resolve.
SummaryFieldEntry* resolvedSummaries(TaskDefinition* task) {
  SummaryFieldEntry* first = nullptr;
  SummaryFieldEntry** tail = &first;
  for (auto* e = static_cast<SummaryFieldEntry*>(task->summarizedFields); e != nullptr;
       e = e->next) {
    FieldDefinition* field = e->referenceKind == 1
                                 ? static_cast<FieldDefinition*>(e->field)
                                 : fieldresolution_find_field(e->field, task);
    if (field == nullptr) return nullptr;
    auto* copy = static_cast<SummaryFieldEntry*>(vhgtmef(sizeof(SummaryFieldEntry)));
    *copy = *e;
    copy->field = field;
    copy->referenceKind = 1;
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
  return first;
}

// What a converted sort would run without: the calling program's comparisons, selections and
// record limits of the sort's own phase, a tag sort.
bool plainSort(const TaskDefinition* task) {
  return task->keysCompareRoutine == nullptr && task->equalKeyRoutine == nullptr &&
         task->taskSelections == nullptr && task->recordMode != 2 && task->joinSides == nullptr &&
         task->collectCount <= 0 && task->ignoreRecordCount <= 0 && task->skipRecordCount <= 0 &&
         task->stopAfterCount <= 0 && task->wholeRecordCollation == nullptr &&
         task->defaultSequence == nullptr && task->mergeStreamCount == 0;
}

}  // namespace

int vh_aggregation_eligible(TaskDefinition* task) {
  if (task->summarizedFields == nullptr || !plainSort(task)) return 0;
  int32_t count = 0;
  const SummaryFieldEntry* summaries = resolvedSummaries(task);
  if (summaries == nullptr) return 0;
  for (const KeyDefinition* key = task->keys; key != nullptr; key = key->next) {
    if (!plainAscendingKey(key, summaries)) return 0;
    ++count;
  }
  if (count > kMostGroupByFields) {
    vhpfwarn(kMsgTooManyGroupByFields, 0);
    return 0;
  }
  KeyDefinition* keys = task->keys;
  task->keys = nullptr;
  const int eligible = vh_multilevel_checks_quiet(task);
  task->keys = keys;
  return eligible;
}

KeyDefinition* vh_derived_whole_record_key(TaskDefinition* task) {
  const InputEntry* first = task->inputList.head;
  if (first == nullptr) return nullptr;
  int32_t longest = 0;
  int32_t shortest = 0;
  filechain_get_common_record_length_range(first, task->inputList.tail, &longest, &shortest);
  // Records of varying length have no whole-record field at a fixed place: the sort compares
  // each at its own length.
  if (longest <= 0 || shortest != longest) return nullptr;
  static char kName[] = "RECORD";
  FieldDefinition* field = nullptr;
  vh_new_layout_field(&field);
  field->name = CountedText{static_cast<int32_t>(sizeof kName - 1), kName};
  vh_new_positional_position(&field->layout.positionPart);
  field->layout.positionPart->positional.startPosition = 1;
  field->layout.positionPart->positional.dataType = 0;
  field->layout.positionPart->positional.length = longest;
  auto* key = static_cast<KeyDefinition*>(vhgtmef(sizeof(KeyDefinition)));
  *key = KeyDefinition{};
  key->field = field;
  key->resolvedField = field;
  key->fieldReferenceKind = 1;
  key->location = task->keysLocation;
  key->order = 1;
  return key;
}

void vh_grouping_estimate(TaskDefinition* task, int64_t* taskMemory, int64_t* mostMemory,
                          int64_t* needed) {
  const AggregationMemoryPlan plan = vh_aggregation_task_memory(task);
  *taskMemory = plan.taskMemory;
  *mostMemory = plan.mostMemory;
  *needed = INT64_MAX;
  double groups = -1;
  vh_estimated_group_count(task, &groups);
  if (groups < 0) return;
  int64_t entryArea = 0;
  int64_t buckets = 0;
  vh_hash_table_sizing(static_cast<int64_t>(0.8 * static_cast<double>(plan.aggregationMemory)),
                       &entryArea, &buckets);
  const int64_t entry = vh_aggregation_entry_estimate(
      task->inputList.head, task->inputList.tail, resolvedSummaries(task), task->keys);
  const double bytes = static_cast<double>(plan.taskMemory) +
                       groups * static_cast<double>(entry) - static_cast<double>(entryArea);
  if (bytes < 9.2e18) *needed = static_cast<int64_t>(std::max(bytes, 0.0));
}

void vh_convert_to_single_group(TaskDefinition* task) {
  AggregationDimension* dimensions = nullptr;
  AggregationDimension** tail = &dimensions;
  for (const KeyDefinition* key = task->keys; key != nullptr; key = key->next) {
    auto* d = static_cast<AggregationDimension*>(vhgtmps(sizeof(AggregationDimension)));
    *d = AggregationDimension{};
    d->field = static_cast<FieldDefinition*>(key->resolvedField);
    d->fieldReference = key->field;
    d->fieldLocation = key->location;
    d->fieldCheckState = 1;
    d->label = valuespec_new_function();  // the default label: the null value
    *tail = d;
    tail = &d->nextDimension;
  }
  auto* group = static_cast<AggregationGroup*>(vhgtmps(sizeof(AggregationGroup)));
  *group = AggregationGroup{};
  group->checkState = 1;
  group->groupNumber = 1;
  group->dimensions = dimensions;
  auto* set = static_cast<DimensionSet*>(vhgtmps(sizeof(DimensionSet)));
  *set = DimensionSet{};
  set->aggregationKind = kDimensionSetSubcube;
  set->groups = group;
  task->dimensionSets = set;
  task->dimensionSetsTail = set;
  task->groupBy.dimensionSetName = set;
  task->groupBy.resolutionState = 1;
  task->taskType = 5;
  task->keys = nullptr;
}
