// The command-style run; see vhrunapp.h.
#include "engine/tasks/vhrunapp.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/Generic/Utilities/CountedText.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/api/vhtime.h"
#include "engine/api/vhtrace.h"
#include "engine/api/vhtt.h"
#include "engine/api/vhwarn.h"
#include "engine/definitions/AdditionalMessageProperty.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhfldtyp.h"  // DateFormatNode
#include "engine/conversions/vhedate.h"
#include "engine/language/vhdte.h"  // DateMaskRecord
#include "engine/records/vhinf.h"
#include "engine/records/vhods.h"
#include "engine/tasks/vhdspdoc.h"
#include "engine/tasks/vhrundate.h"
#include "engine/tasks/vhsourcetargetinfo.h"
#include "engine/tasks/vhstatobj.h"
#include "engine/tasks/vhstats.h"

namespace {

constexpr int kMsgStarted = 1960;        // PROCSTART
constexpr int kMsgTask = 1918;           // TASKID1
constexpr int kMsgTaskModified = 1919;   // TASKID2
constexpr int kMsgOptionsValid = 63;     // VALOP
constexpr int kMsgMinorExceptions = 174; // PH0EX
constexpr int kMsgCompleted = 59;        // COMPL
constexpr int kYes = 1;

CountedText* newText(const char* text, int length) {
  auto* counted = static_cast<CountedText*>(vhgtmef(static_cast<int64_t>(sizeof(CountedText)) + length + 1));
  counted->length = length;
  counted->data = reinterpret_cast<char*>(counted + 1);
  std::memcpy(counted->data, text, static_cast<size_t>(length));
  counted->data[length] = '\0';
  return counted;
}

// The task's own mask when it has a complete one, else none: the default mask.
const DateMaskElement* maskOrDefault(const void* taskMask) {
  const auto* own = static_cast<const DateMaskRecord*>(taskMask);
  return own != nullptr && own->elements != nullptr ? own->elements : nullptr;
}

// A moment formatted by a date mask with the locale's day and month names, or by the default
// mask "YEAR/MM0/DD0 HH0:MI0:SE0" without one; its length.
int formatTime(std::time_t moment, const DateMaskElement* mask, char* text, int capacity) {
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr) return 0;
  if (mask == nullptr) return static_cast<int>(std::strftime(text, static_cast<size_t>(capacity), "%Y/%m/%d %H:%M:%S", &local));
  char dayName[64], dayShort[32], monthName[64], monthShort[32], amPm[8];
  BrokenDownDate date{};
  date.day = local.tm_mday;
  date.month = local.tm_mon;
  date.year = local.tm_year + 1900;
  date.hour = local.tm_hour;
  date.minute = local.tm_min;
  date.second = local.tm_sec;
  date.dayNameLength = static_cast<int32_t>(std::strftime(dayName, sizeof dayName, "%A", &local));
  date.dayName = dayName;
  date.dayAbbreviationLength = static_cast<int32_t>(std::strftime(dayShort, sizeof dayShort, "%a", &local));
  date.dayAbbreviation = dayShort;
  date.monthNameLength = static_cast<int32_t>(std::strftime(monthName, sizeof monthName, "%B", &local));
  date.monthName = monthName;
  date.monthAbbreviationLength = static_cast<int32_t>(std::strftime(monthShort, sizeof monthShort, "%b", &local));
  date.monthAbbreviation = monthShort;
  date.amPmLength = static_cast<int32_t>(std::strftime(amPm, sizeof amPm, "%p", &local));
  date.amPm = amPm;
  int length = vhedate(&date, mask, text, capacity, 0);
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// The time stamps of the run's messages (/LOGOPTIONS STATUS ON TIMESTAMP): a moment formatted by
// the task's mask, or by the default "YEAR/MM0/DD0 HH0:MI0:SE0", carried by the message as its
// additional property, a character date of that mask. The text formatter prints it before the
// message line, the job log writes it as the message's time stamp. The mask is copied when the
// stamps are set up: the run frees the task.
class MessageStamps {
 public:
  explicit MessageStamps(const TaskDefinition* task) {
    if (task->statusSetting == 1 || task->timeStampSetting != 1) return;
    const DateMaskElement* own = maskOrDefault(task->timeStampMask);
    if (own != nullptr) {
      record_.elements = vhgtcdtp(255, own);
    } else {
      // The engine's date-time mask with the run texts' separators: YEAR/MM0/DD0 HH0:MI0:SE0.
      int32_t type = 0;
      int32_t longest = 0;
      vh_default_date_mask(255, &type, &record_.elements, &longest);
      for (DateMaskElement* e = record_.elements; e != nullptr; e = e->next)
        if (e->kind == 1 && e->value == 1 && e->text != nullptr && e->text[0] == '-') e->text = "/";
    }
    record_.maskType = -1;
    node_.mask = &record_;
  }
  MessageStamps(const MessageStamps&) = delete;
  MessageStamps& operator=(const MessageStamps&) = delete;

  // A property holding the moment, or none when the run's messages are not stamped (or the
  // moment cannot be formatted); release it after the message is issued.
  AdditionalMessagePropertyHolder* make(std::time_t moment) {
    if (record_.elements == nullptr) return nullptr;
    auto* text = static_cast<char*>(vhgtmef(kCapacity));
    const int length = formatTime(moment, record_.elements, text, kCapacity);
    if (length <= 0) {
      void* block = text;
      vhfrmef(&block);
      return nullptr;
    }
    const MessagePropertyFormat format{&node_, static_cast<uint32_t>(length)};
    return vh_new_message_property(0, text, &format);
  }

  // Frees a property of make() with its text.
  static void release(AdditionalMessagePropertyHolder* holder) {
    if (holder == nullptr) return;
    void* text = const_cast<char*>(holder->property->propertyData);
    vh_free_message_property(holder);
    vhfrmef(&text);
  }

 private:
  static constexpr int kCapacity = 256;
  DateMaskRecord record_{-1, nullptr};
  DateFormatNode node_{nullptr, {0, 0}};
};

// The moment of a date record of the run.
std::time_t momentOf(const RunDate* date) {
  std::tm local{};
  local.tm_year = date->year - 1900;
  local.tm_mon = date->month;
  local.tm_mday = date->day;
  local.tm_hour = date->hour;
  local.tm_min = date->minute;
  local.tm_sec = date->second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Issues a run message stamped with the moment (when the run's messages are stamped) while the
// log flag is on.
void stampedMessage(MessageStamps& stamps, std::time_t moment, int number, int count,
                    const char* first = nullptr, int firstLength = 0, const char* second = nullptr,
                    int secondLength = 0) {
  AdditionalMessagePropertyHolder* stamp = stamps.make(moment);
  void* property = stamp != nullptr ? stamp->property : nullptr;
  if (count == 0) vhmsg_log(number, property, 0);
  if (count == 1) vhmsg_log(number, property, 1, kInsertText, first, firstLength);
  if (count == 2)
    vhmsg_log(number, property, 2, kInsertText, first, firstLength, kInsertText, second,
              secondLength);
  MessageStamps::release(stamp);
}

// The task message: what the task identifies itself by (its file, as the canonical path when
// asked), with its modification time when asked. Issued whatever the log flag says, unless the
// run's messages are stamped: then with the run's stamp while the log flag is on.
void taskMessage(const TaskDefinition* task, MessageStamps& stamps, bool stamped,
                 std::time_t runDate) {
  const char* name = task->taskFileName;
  int length = task->taskFileNameLength;
  char resolved[PATH_MAX];
  char path[PATH_MAX];
  if (length >= static_cast<int>(sizeof path)) length = static_cast<int>(sizeof path) - 1;
  std::memcpy(path, name, static_cast<size_t>(length));
  path[length] = '\0';
  if (task->taskIdFullPath == kYes && realpath(path, resolved) != nullptr) {
    name = resolved;
    length = static_cast<int>(std::strlen(resolved));
  }
  struct stat info;
  if (task->taskIdVersion == kYes && stat(path, &info) == 0) {
    char when[128];
    const int whenLength = formatTime(info.st_mtime, maskOrDefault(task->taskIdVersionMask),
                                      when, static_cast<int>(sizeof when));
    if (stamped) {
      stampedMessage(stamps, runDate, kMsgTaskModified, 2, name, length, when, whenLength);
    } else {
      vhmsg_always(kMsgTaskModified, 2, kInsertText, name, length, kInsertText, when, whenLength);
    }
    return;
  }
  if (stamped) {
    stampedMessage(stamps, runDate, kMsgTask, 1, name, length, nullptr, 0);
  } else {
    vhmsg_always(kMsgTask, 1, kInsertText, name, length);
  }
}

// The names of the task's sources (label, name, version) and targets, read before the run frees
// it: full names are canonical paths; versions are the files' modification times by the task's
// version mask (a copy that outlives the task) or the default mask.
struct ListedNames {
  int sourceCount;
  StatisticsSourceName* sources;
  int targetCount;
  const SourceTargetInfo** targets;
  int fullNames;
  int versions;                        // 1: versions are shown
  const DateMaskElement* versionMask;  // none: the default mask
};

// When a source or target was last modified, by the mask; none when versions are not shown or
// the object is not a file.
const CountedText* versionText(const SourceTargetInfo* info, const ListedNames& names) {
  if (names.versions != 1) return nullptr;
  return vhGetSourceTargetVersion(info, names.versionMask, formatTime);
}

ListedNames listNames(TaskDefinition* task, const StatisticsOptions& options) {
  ListedNames names{0, nullptr, 0, nullptr, options.fullNames, options.showVersions, nullptr};
  if (const DateMaskElement* own = maskOrDefault(task->statisticsVersionMask); own != nullptr)
    names.versionMask = vhgtcdtp(255, own);
  for (const InputEntry* e = task->inputList.head; e != nullptr; e = e->next) {
    ++names.sourceCount;
    if (e == task->inputList.tail) break;
  }
  for (const OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) ++names.targetCount;
  names.sources = static_cast<StatisticsSourceName*>(
      vhgtmef(static_cast<int64_t>(sizeof(StatisticsSourceName)) * (names.sourceCount + 1)));
  names.targets = static_cast<const SourceTargetInfo**>(
      vhgtmef(static_cast<int64_t>(sizeof(SourceTargetInfo*)) * (names.targetCount + 1)));
  int i = 0;
  for (InputEntry* e = task->inputList.head; e != nullptr && i < names.sourceCount; e = e->next, ++i) {
    names.sources[i].label =
        e->sourceName.data != nullptr ? newText(e->sourceName.data, e->sourceName.length) : nullptr;
    const SourceTargetInfo* info = vhsourcetargetinfo_for_source(e);
    names.sources[i].name = vhGetSourceTargetName(info, names.fullNames);
    names.sources[i].version = versionText(info, names);
  }
  i = 0;
  for (OutputEntry* e = task->outputList.head; e != nullptr && i < names.targetCount; e = e->next, ++i) {
    names.targets[i] = vhsourcetargetinfo_for_target(e);
  }
  return names;
}

// The trap handlers are the run's: restored however the run ends.
struct TrapHandlers {
  TrapHandlers() { vh_install_trap_handler(); }
  ~TrapHandlers() { vhtrphdl_restore(); }
};

}  // namespace

void vhrunapp(RunApplicationRequest* request) {
  TrapHandlers traps;
  if (request == nullptr || request->task == nullptr) vhinterr("VHRUNAPP", 1);
  TaskDefinition* task = request->task;
  const bool quiet = task->statusSetting == 1;
  const bool checkOnly = task->noExecute != 0;
  vh_stamp_run_start();
  // The run's date stamps the start and task messages; the others take the moment they are
  // issued.
  const std::time_t runDate = momentOf(vh_get_run_date());
  MessageStamps stamps(task);
  const bool stamped = !quiet && task->timeStampSetting == 1;
  if (vhtrace_get_context() != nullptr) vhtrace_show_settings();
  request->run(request->runArgument);
  if (checkOnly) {
    request->end(request->endArgument);
    request->task = nullptr;
  } else {
    const bool identified = task->taskIdSetting == kYes && task->taskFileName != nullptr &&
                            task->taskFileNameLength > 0;
    if (!quiet && !identified) stampedMessage(stamps, runDate, kMsgStarted, 0);
    if (identified) taskMessage(task, stamps, stamped, runDate);
    if (!quiet) {
      stampedMessage(stamps, std::time(nullptr),
                     vhrc_highest_severity() <= 1 ? kMsgOptionsValid : kMsgMinorExceptions, 0);
    }
    // The task's documentation, when the log options ask for it.
    vhdspdoc(task->documentation);
    // What the report needs of the task is read now: the run frees it.
    StatisticsOptions options{vhmsgctl_statistics_wanted(), task->statisticsDetail == kYes ? 1 : 0,
                              task->statisticsFullPath == kYes ? 1 : 0,
                              task->statisticsVersion == kYes ? 1 : 0};
    const int type = task->taskType;
    const bool listed = options.wanted == 1 && options.listSources == 1 && type != 4;
    const ListedNames names =
        listed ? listNames(task, options) : ListedNames{0, nullptr, 0, nullptr, 0, 0, nullptr};
    // A memory limit is the task's guideline, in MiB rounded up.
    const double guideline =
        task->memoryLimit > 0 ? static_cast<double>(static_cast<int64_t>((task->memoryLimit + 1048575) / 1048576)) : 0;
    RunStatistics* statistics = request->end(request->endArgument);
    request->task = nullptr;
    TimeRecord times{};
    vhtime_since_start(&times);
    // Performance warnings held back during a long run are shown now; the rest are dropped.
    vh_perfmsg_release();
    vh_perfmsg_discard();
    if (statistics != nullptr) {
      if (listed && statistics->sideCount > 0) {
        statistics->inputs[0].sourceCount = names.sourceCount;
        statistics->inputs[0].sources = names.sources;
        // Targets are dated after the run wrote them.
        for (int t = 0; t < statistics->targetCount && t < names.targetCount; ++t) {
          if (statistics->targets[t].partitioned != 0) continue;
          statistics->targets[t].name = vhGetSourceTargetName(names.targets[t], names.fullNames);
          statistics->targets[t].version = versionText(names.targets[t], names);
        }
      }
      statistics->taskMemoryGuidelineMB = guideline;
      statistics->jobMemoryGuidelineMB = 0;
    }
    vhstats(statistics, &times, &options, type);
    vhtt_report();  // the time trace of the run, when one was asked for
  }
  if (!quiet) {
    AdditionalMessagePropertyHolder* stamp = stamps.make(std::time(nullptr));
    vhmsg_run_end(kMsgCompleted, 0, stamp != nullptr ? stamp->property : nullptr);
    MessageStamps::release(stamp);
  }
}
