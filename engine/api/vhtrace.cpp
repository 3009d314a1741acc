// The trace context of an invocation.
#include "engine/api/vhtrace.h"

#include <cstring>
#include <map>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ResourceInterlude/MessageCatalogue.h"
#include "common/Trace/TraceLogger.h"
#include "common/Trace/TraceSettings.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/VHTraceExceptionNotifier.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhwarn.h"
#include "engine/definitions/TaskDefinition.h"

namespace {

constexpr int kMsgBlank = 406;       // BLANK
constexpr int kMsgAscii = 487;       // ASCII
constexpr int kMsgBeginTrace = 2666;  // TRCBTASK
constexpr int kMsgEndTrace = 2664;    // TRCETASK

// Returns a reference to the invocation's own slot, so that start, end and set can replace the
// pointer in place.
VHTraceContext*& contextOf() {
  return reinterpret_cast<VHTraceContext*&>(vhinvocation_context()->traceContext);
}

// A label, blanks up to the column (at least one) and the value, as one informational line.
void showLine(const std::string& label, const std::string& value, int column) {
  // With column 20, the 13 characters of "Trace Output:" are followed by 7 blanks. A label that
  // reaches or passes the column gets one blank, which pushes the value to the right.
  std::string line = label;
  const int blanks = column - static_cast<int>(label.size());
  line.append(static_cast<size_t>(blanks < 1 ? 1 : blanks), ' ');
  line += value;
  vhperr_print_info(kMsgAscii, nullptr, 1, kInsertText, line.data(), static_cast<int>(line.size()));
}

}  // namespace

void vhtrace_settings_text(std::string& text) { text += vhtrace_builtin_settings_text(); }

void vhtrace_start() {
  // A nested invocation makes no trace of its own; it gets its creator's context through
  // vhtrace_set_context.
  if (vhinvocation_is_child()) return;
  VHTraceContext*& context = contextOf();
  // A second start without an end between them is an internal error, as it would lose the first
  // context.
  if (context != nullptr) reportInternalError("VHTrace", 161);
  auto* notifier = new VHTraceExceptionNotifier();
  std::string text;
  vhtrace_settings_text(text);
  TraceSettingsImp* settings = TraceSettingsImp::create(text, notifier);
  TraceLogger* logger = createTraceLogger(settings);
  // The owner recorded here is what vhtrace_end and vhtrace_set_context compare with to decide who
  // may close the log.
  context = new VHTraceContext{settings, logger, false, vhinvocation_context()};
}

// The invocation that made a context ends it; one that shares its creator's only lets go of it.
void vhtrace_end() {
  VHTraceContext*& context = contextOf();
  // A nested invocation may end before it was given a context; for any other, a missing context
  // means that start and end do not pair up.
  if (context == nullptr) {
    if (vhinvocation_is_child()) return;
    reportInternalError("VHTrace", 196);
  }
  if (context->owner != vhinvocation_context()) {
    context = nullptr;  // the creator's trace goes on
    return;
  }
  // The log is closed while its logger still exists. The settings are not deleted here because
  // they belong to the logger.
  context->logger->closeLog();
  delete context->logger;
  delete context;
  context = nullptr;
}

TraceLogger* vhtrace_get_logger() {
  VHTraceContext* context = contextOf();
  return context != nullptr ? context->logger : nullptr;
}

VHTraceContext* vhtrace_get_context() { return contextOf(); }

void vhtrace_set_context(VHTraceContext* context) {
  if (context == nullptr) reportInternalError("VHTrace", 269);
  VHTraceContext*& current = contextOf();
  // Setting the context that is already current must not delete it, or the slot would be left
  // pointing at freed memory.
  if (current != nullptr && current != context && current->owner == vhinvocation_context()) {
    current->logger->closeLog();
    delete current->logger;
    delete current;
  }
  current = context;
}

void vhtrace_task_name(std::string& name) {
  InvocationState* state = vhinvocation_state();
  TaskDefinition* task = state != nullptr ? state->record.task : nullptr;
  // The task is dereferenced right below, so this relies on reportInternalError not returning.
  if (task == nullptr) reportInternalError("VHTrace", 459);
  if (task->taskFileName == nullptr || task->taskFileNameLength <= 0) {
    name = "tlvcmd";
    return;
  }
  // Scans backwards from the end: the first dot met marks the end of the name and the first slash
  // or backslash its start, so "jobs/daily.v2.tlv" gives "daily.v2". A dot at index 0 is not
  // looked at, so ".tlv" stays whole.
  const char* text = task->taskFileName;
  const int length = task->taskFileNameLength;
  int start = 0;
  int end = length;
  bool dotSeen = false;
  for (int i = length - 1; i >= 1; --i) {
    if (text[i] == '/' || text[i] == '\\') {
      start = i + 1;
      break;
    }
    if (text[i] == '.' && !dotSeen) {
      dotSeen = true;
      end = i;
    }
  }
  // A path that ends in a separator, or a name such as "a/.cfg" whose only dot comes first, gives
  // an empty name.
  name.assign(text + start, static_cast<size_t>(end > start ? end - start : 0));
}

void vhtrace_name_log() {
  VHTraceContext* context = contextOf();
  if (context == nullptr) reportInternalError("VHTrace", 289);
  // A nested invocation leaves the name alone because the log is its creator's.
  if (vhinvocation_is_child() || context->named) return;
  context->named = true;
  std::string name;
  vhtrace_task_name(name);
  context->logger->renameLog(name.c_str());
}

void vhtrace_show_settings() {
  if (vhinvocation_is_child()) return;
  VHTraceContext* context = contextOf();
  if (context == nullptr) reportInternalError("VHTrace", 324);
  if (!context->settings->isTracingEnabled()) return;
  const int width = resource_text_get_number(10018);
  const int column = width - 5;  // "Level" ends in the last column
  vhperr_print_info(kMsgBlank, nullptr, 0);
  vhperr_print_info(kMsgBeginTrace, nullptr, 0);
  vhperr_print_info(kMsgBlank, nullptr, 0);
  std::string value;
  context->settings->getTraceDirectory(value);
  showLine("Trace Directory:", value, column);
  context->settings->getConfigurationFileName(value);
  if (!value.empty()) showLine("Trace Configuration:", value, column);
  context->settings->getLogFileName(value);
  showLine("Trace Output:", value, column);
  vhperr_print_info(kMsgBlank, nullptr, 0);
  showLine("Trace category", "Level", column);
  std::map<std::string, std::string> levels;
  context->settings->getCategoryLevels(levels);
  // The map yields the categories in name order. Each level is right-aligned by its own length:
  // with a width of 80, a two-character level starts after column 78.
  for (const auto& [category, level] : levels) {
    showLine(category, level, width - static_cast<int>(level.size()));
  }
  vhperr_print_info(kMsgEndTrace, nullptr, 0);
  vhperr_print_info(kMsgBlank, nullptr, 0);
}
