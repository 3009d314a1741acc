// Trace settings and the trace configuration file.
#include "common/Trace/TraceSettings.h"

#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"

namespace {

constexpr int kMsgConfigurationNotOpened = 2663;  // TRCNFOP
constexpr int kMsgConfigurationNotParsed = 2665;  // TRCNFPRS
constexpr int kMsgUnexpected = 2669;              // TRCTERM
constexpr int kMsgNoDirectory = 2706;             // TRCDIRNS
// Both the size of one read and the longest piece of a line that is handled as one.
constexpr size_t kLineBuffer = 4096;

// The whole text as a decimal signed 64-bit integer.
bool parseLevel(const std::string& text, int64_t* value) {
  if (text.empty()) return false;
  // The caller's errno is put back before returning. In between it has to be 0, because strtoll
  // shows an overflow only through errno.
  const int saved = errno;
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  // The end pointer turns away text with a rest, such as "12x". The check of the first character
  // turns away " 5", whose blank strtoll would skip. On failure the caller's value is left as it
  // was.
  const bool ok = errno == 0 && end != nullptr && *end == '\0' && end != text.c_str() &&
                  (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' ||
                   text[0] == '+');
  errno = saved;
  if (ok) *value = parsed;
  return ok;
}

// Removes blanks and tabs at both ends only: " a b " starts at 1 and ends at 3, which gives "a b".
// Text of nothing but blanks becomes empty.
std::string trimBlanks(const std::string& text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t");
  return text.substr(start, end - start + 1);
}

// The text between the line's first double quote and the next one.
std::string quotedValue(const std::string& line) {
  const size_t open = line.find('"');
  if (open == std::string::npos) return line;
  const size_t close = line.find('"', open + 1);
  return close == std::string::npos ? line.substr(open + 1) : line.substr(open + 1, close - open - 1);
}

// A path that cannot be resolved comes back unchanged, so the later attempt to open it gives the
// error.
std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (path.empty() || ::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

// Goes through the text line by line and remembers the section it is in. A section heading is
// recognised anywhere in its line, and lines before the first heading have no effect.
void parseSettingsText(const std::string& text, TraceConfiguration* configuration) {
  enum Section { kNone, kControl, kHierarchy, kProperties } section = kNone;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (line.find("[Control Variables]") != std::string::npos) {
      section = kControl;
    } else if (line.find("[Trace Hierarchy]") != std::string::npos) {
      section = kHierarchy;
    } else if (line.find("[Trace Properties]") != std::string::npos) {
      section = kProperties;
    } else if (section == kControl) {
      if (line.find("TraceDirectoryVariableName") != std::string::npos) {
        // Index 0 is the variable for the trace directory and index 1 the one for the
        // configuration file; the rest of the code relies on these numbers.
        configuration->declareControlVariable(0, quotedValue(line));
      } else if (line.find("TraceConfigFileVariableName") != std::string::npos) {
        configuration->declareControlVariable(1, quotedValue(line));
      }
    } else if (section == kHierarchy) {
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string parentName = trimBlanks(line.substr(0, colon));
      TraceCategory* parent = configuration->declareCategory(parentName);
      const std::string children = trimBlanks(line.substr(colon + 1));
      size_t at = 0;
      while (at < children.size()) {
        // Separators in a row give empty pieces, which are skipped. In "A, B" the first piece is
        // A, the one between comma and blank is empty, and the last is B.
        const size_t next = children.find_first_of(" \t,", at);
        const size_t stop = next == std::string::npos ? children.size() : next;
        // The parent is kept as a pointer to an entry of the category table, so entries must not
        // move when others are added.
        if (stop > at) configuration->declareCategory(children.substr(at, stop - at))->parent = parent;
        at = stop + 1;
      }
    } else if (section == kProperties) {
      for (const char* key : {"TraceLogNamePrefix", "DefaultTraceDirectory"}) {
        if (line.find(key) != std::string::npos) {
          configuration->setProperty(key, quotedValue(line));
          break;
        }
      }
    }
  }
}

}  // namespace

// Gives the variable its name and an empty value. Declaring does not count as configuring.
void TraceConfiguration::declareControlVariable(int index, const std::string& name) {
  controlVariables_[index] = TraceControlVariable{name, std::string()};
}

// Marks the configuration as configured, without which tracing stays off.
void TraceConfiguration::setControlVariable(int index, const std::string& value) {
  controlVariables_[index].value = value;
  configured_ = true;
}

TraceControlVariable* TraceConfiguration::controlVariable(int index) {
  auto found = controlVariables_.find(index);
  return found == controlVariables_.end() ? nullptr : &found->second;
}

// Gives -1 for an unknown name, since 0 is a valid index.
int TraceConfiguration::controlVariableNamed(const std::string& name) const {
  for (const auto& [index, variable] : controlVariables_) {
    if (!variable.name.empty() && variable.name == name) return index;
  }
  return -1;
}

// Declaring a name again returns the existing entry with its level and parent, so a category may
// be a child in one line and a parent in another.
TraceCategory* TraceConfiguration::declareCategory(const std::string& name) {
  auto found = categories_.find(name);
  if (found != categories_.end()) return &found->second;
  declared_.push_back(name);
  return &categories_[name];
}

TraceCategory* TraceConfiguration::category(const std::string& name) {
  auto found = categories_.find(name);
  return found == categories_.end() ? nullptr : &found->second;
}

// An unknown category is ignored and does not count as configuring.
void TraceConfiguration::setLevel(const std::string& name, int64_t level) {
  TraceCategory* found = category(name);
  if (found == nullptr) return;
  found->level = level;
  found->hasLevel = true;
  configured_ = true;
}

// Takes the level of the category itself or of its nearest ancestor that has one. With 3 set on
// TLV_TRACE_ALL alone, TLV_TRACE_DB gets 3; with 0 set on TLV_TRACE_DB it gets 0, because hasLevel
// decides and not the value. Unknown names and chains without a level give 0.
int64_t TraceConfiguration::effectiveLevel(const std::string& name) const {
  auto found = categories_.find(name);
  if (found == categories_.end()) return 0;
  for (const TraceCategory* c = &found->second; c != nullptr; c = c->parent) {
    if (c->hasLevel) return c->level;
  }
  return 0;
}

std::string TraceConfiguration::property(const std::string& key) const {
  auto found = properties_.find(key);
  return found == properties_.end() ? std::string() : found->second;
}

// The order matters: the text declares the names, the environment is then asked for them, and the
// directory is checked last. The result is never null; a problem leaves settings that are invalid,
// with tracing off.
TraceSettingsImp* TraceSettingsImp::create(const std::string& settingsText,
                                           ExceptionNotifier* notifier) {
  auto* settings = new TraceSettingsImp(notifier);
  settings->configuration_ = new TraceConfiguration();
  parseSettingsText(settingsText, settings->configuration_);
  settings->applyEnvironment();
  // The environment comes first: once it gives a directory or a valid level for one category, the
  // configuration file is not read.
  if (!settings->configuration_->configured()) settings->readConfigurationFile();
  // When nothing is configured, tracing is simply off and a missing directory is not reported.
  if (!settings->invalid_ && settings->configuration_->configured()) {
    TraceControlVariable* directory = settings->configuration_->controlVariable(0);
    if (directory == nullptr || directory->value.empty()) {
      settings->report(kMsgNoDirectory, nullptr, std::string());
    }
  }
  return settings;
}

TraceSettingsImp::~TraceSettingsImp() {
  delete configuration_;
  delete notifier_;
}

// Besides notifying, this makes the settings invalid for the rest of their life, as nothing here
// sets invalid_ back. Tracing then counts as off and the getters give empty results.
void TraceSettingsImp::report(int number, const std::string* insert,
                              const std::string& systemError) {
  BasicExceptionMessage* message = insert != nullptr
                                       ? BasicExceptionMessage::create(number, *insert, 2)
                                       : BasicExceptionMessage::create(number, 2);
  if (!systemError.empty()) message->setSystemErrorText(systemError);
  if (notifier_ != nullptr) notifier_->notify(message);
  delete message;
  invalid_ = true;
}

void TraceSettingsImp::applyEnvironment() {
  TraceControlVariable* directory = configuration_->controlVariable(0);
  if (directory != nullptr && !directory->name.empty()) {
    if (const char* value = std::getenv(directory->name.c_str())) {
      configuration_->setControlVariable(0, value);
    }
  }
  // The category names serve as names of environment variables. A value that is no whole number is
  // passed over without a report. Setting levels during the walk is possible because setLevel adds
  // no entries.
  for (const auto& [name, category] : configuration_->categories()) {
    const char* value = std::getenv(name.c_str());
    int64_t level = 0;
    if (value != nullptr && parseLevel(value, &level)) configuration_->setLevel(name, level);
  }
}

// Reads the file named by the environment into lines, then takes a name and a value from each.
// Without a declared variable or a value for it in the environment there is no file to read, and
// that is no error.
void TraceSettingsImp::readConfigurationFile() {
  TraceControlVariable* file = configuration_->controlVariable(1);
  if (file == nullptr || file->name.empty()) return;
  const char* named = std::getenv(file->name.c_str());
  if (named == nullptr) return;
  const std::string path = realPath(named);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const std::string error = std::strerror(errno);
    report(kMsgConfigurationNotOpened, &path, error);
    return;
  }
  // Stores the resolved path for getConfigurationFileName. It also marks the configuration as
  // configured, so from here on create insists on a trace directory, even if the file sets
  // nothing.
  configuration_->setControlVariable(1, path);
  // Lines end at a line feed or a carriage return; a line longer than the buffer comes in
  // pieces of at most the buffer's size, each handled as a line.
  std::string pending;
  // Collected in full first, so the file is already closed when a line that is not understood ends
  // the method.
  std::vector<std::string> lines;
  char buffer[kLineBuffer];
  bool readError = false;
  std::string readErrorText;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Only remembered here: the lines read before the error are still applied, and the error is
      // reported at the end.
      readError = true;
      readErrorText = std::strerror(errno);
      break;
    }
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == '\n' || c == '\r') {
        // Empty lines are dropped, so a carriage return followed by a line feed ends one line and
        // does not add a second.
        if (!pending.empty()) lines.push_back(pending);
        pending.clear();
      } else {
        pending += c;
        // A line of 5000 characters becomes one piece of 4096 and one of 904.
        if (pending.size() == kLineBuffer) {
          lines.push_back(pending);
          pending.clear();
        }
      }
    }
  }
  if (!pending.empty()) lines.push_back(pending);
  ::close(fd);
  for (const std::string& line : lines) {
    const size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || line[first] == '#') continue;
    // The name starts at the first letter, whatever stands before it, and goes on over letters,
    // digits and underscores. A line without a letter is skipped.
    size_t at = 0;
    while (at < line.size() && !std::isalpha(static_cast<unsigned char>(line[at]))) ++at;
    if (at == line.size()) continue;
    size_t end = at;
    while (end < line.size() &&
           (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) {
      ++end;
    }
    const std::string name = line.substr(at, end - at);
    while (end < line.size() && (line[end] == '=' || line[end] == ' ' || line[end] == '\t')) ++end;
    // Equal signs, blanks and tabs before the value are skipped in any mixture, so "NAME = 5" and
    // "NAME 5" mean the same. A name without a value has no effect.
    if (end >= line.size()) continue;
    std::string value;
    const char first_char = line[end];
    // Quotes let a value hold blanks, or quotes of the other kind. A line whose closing quote is
    // missing is skipped.
    if (first_char == '"' || first_char == '\'') {
      const size_t valueStart = end + 1;
      const size_t close = line.find(first_char, valueStart + 1);
      if (valueStart >= line.size() || close == std::string::npos) continue;
      value = line.substr(valueStart, close - valueStart);
    } else {
      // An unquoted value ends at the first blank, so of "5 more" only 5 is taken.
      const size_t close = line.find_first_of(" \t\r\n", end + 1);
      value = line.substr(end, close == std::string::npos ? std::string::npos : close - end);
    }
    // Categories are looked up before control variables. A bad level for a known category is
    // passed over, but an unknown name ends the reading and makes the settings invalid, although
    // the lines before it have been applied.
    if (configuration_->category(name) != nullptr) {
      int64_t level = 0;
      if (parseLevel(value, &level)) configuration_->setLevel(name, level);
    } else if (const int index = configuration_->controlVariableNamed(name); index >= 0) {
      configuration_->setControlVariable(index, value);
    } else {
      report(kMsgConfigurationNotParsed, &path, std::string());
      return;
    }
  }
  // Reached only when no line was refused, so reading the file gives one report at most.
  if (readError) report(kMsgUnexpected, nullptr, readErrorText);
}

bool TraceSettingsImp::isTracingEnabled() const {
  return !invalid_ && configuration_ != nullptr && configuration_->configured();
}

void TraceSettingsImp::getConfigurationFileName(std::string& name) const {
  name.clear();
  if (invalid_) return;
  if (TraceControlVariable* file = configuration_->controlVariable(1)) name = file->value;
}

// Gives the levels in effect, inherited ones included: a category without a level of its own shows
// that of its ancestor, or 0.
void TraceSettingsImp::getCategoryLevels(std::map<std::string, std::string>& levels) const {
  levels.clear();
  if (invalid_) return;
  for (const auto& [name, category] : configuration_->categories()) {
    levels[name] = std::to_string(static_cast<long>(configuration_->effectiveLevel(name)));
  }
}

// Builds the name from prefix, local date and process id, so processes running side by side get
// files of their own. The year field counts from 1900 and the month field from 0: 101 and 2 print
// as 2001 and 03.
void TraceSettingsImp::getLogFileName(std::string& name) const {
  name.clear();
  if (invalid_) return;
  std::string prefix = configuration_->property("TraceLogNamePrefix");
  // Also covers renameLog with a null prefix, which sets an empty one.
  if (prefix.empty()) prefix = "trace";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32];
  std::snprintf(date, sizeof date, "%04hu%02hu%02hu", static_cast<unsigned short>(local.tm_year + 1900),
                static_cast<unsigned short>(local.tm_mon + 1),
                static_cast<unsigned short>(local.tm_mday));
  name = prefix + "_" + date + "_" + std::to_string(static_cast<long>(::getpid())) + ".trc";
}

// Takes effect at the next getLogFileName; the open file keeps its name until renameLog moves it.
void TraceSettingsImp::setLogNamePrefix(const std::string& prefix) {
  configuration_->setProperty("TraceLogNamePrefix", prefix);
}

// Empty for invalid settings or an undeclared variable. The logger treats an empty directory as an
// internal error, so it asks only while tracing is on, after create has checked that a directory
// is set.
void TraceSettingsImp::getTraceDirectory(std::string& directory) const {
  directory.clear();
  if (invalid_) return;
  if (TraceControlVariable* variable = configuration_->controlVariable(0)) {
    directory = realPath(variable->value);
  }
}

// Text in the form that parseSettingsText reads, each heading ahead of its lines. TLV_TRACE_ALL is
// the parent of the four other categories, so a level set on it holds for each of them that has
// none of its own.
std::string vhtrace_builtin_settings_text() {
  return "[Control Variables]\n"
         "TraceDirectoryVariableName= \"TLVTraceDirectory\" \n"
         "TraceConfigFileVariableName= \"TLVTraceConfig\" \n"
         "[Trace Hierarchy]\n"
         "TLV_TRACE_ALL: TLV_TRACE_DB, TLV_TRACE_ENV, TLV_TRACE_PLANNING, TLV_TRACE_TIMES\n"
         "[Trace Properties]\n"
         "TraceLogNamePrefix = \"TLVTrace\" \n";
}
