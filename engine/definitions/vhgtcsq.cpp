// The locale's collating sequence. The helper program vhlocseq is started directly, not through
// a shell, and gets the locale name as one argument, so no character of the name can change what
// runs.
#include "engine/definitions/vhgtcsq.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Generic/Utilities/CommandPipe.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhlocale.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhdefalloc.h"

namespace {

constexpr char kHelperName[] = "vhlocseq";
constexpr int kAnswerLimit = 32;  // characters of the answer line that are read

// The helper's path from PATH, or empty when it is not there.
std::string findHelper() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string directories(path);
  size_t start = 0;
  while (start <= directories.size()) {
    size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    // An empty entry of PATH stands for the current directory.
    std::string candidate;
    if (end > start) {
      candidate.append(directories, start, end - start);
    } else {
      candidate.push_back('.');
    }
    candidate.push_back('/');
    candidate += kHelperName;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace

int vhgtcsq_locale_sequence_kind(const char* localeName) {
  if (localeName == nullptr || localeName[0] == '\0' || std::strcmp(localeName, "C") == 0 ||
      std::strcmp(localeName, "POSIX") == 0) {
    return 1;
  }
  std::string program = findHelper();
  if (program.empty()) return 4;
  const char* argv[] = {kHelperName, localeName, nullptr};
  CommandPipe helper;
  struct sigaction saved;
  if (open_program_pipe(program.c_str(), argv, &helper, &saved) == 0) return 4;
  if (helper.stream == nullptr) {
    close_command_pipe(&helper, &saved);
    return 4;
  }
  char line[kAnswerLimit + 1];
  bool answered = std::fgets(line, sizeof line, helper.stream) != nullptr;
  close_command_pipe(&helper, &saved);
  if (!answered) return 4;
  size_t length = std::strlen(line);
  if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
  if (std::strcmp(line, "LOCAL") == 0) return 4;
  if (std::strcmp(line, "ASCII") == 0) return 1;
  if (std::strcmp(line, "EBCDIC") == 0) return 2;
  if (std::strcmp(line, "MULTINATIONAL") == 0) return 3;
  return 4;
}

CollatingSequenceDescriptor* vhgtcsq_resolve_locale(CollatingSequenceDescriptor* descriptor) {
  if (descriptor == nullptr) vh_new_locale_collating_descriptor(&descriptor);
  if (descriptor->sequenceKind != 4) return descriptor;
  // The invocation's locale state is made by its first user until the run set-up makes it.
  if (vhctx()->runtime.localeFlags == nullptr) vhlocale_init();
  descriptor->sequenceKind = vhgtcsq_locale_sequence_kind(vhlocale("LC_COLLATE"));
  return descriptor;
}
