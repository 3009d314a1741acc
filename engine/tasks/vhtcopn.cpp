// The terminal files of phase 0; see vhtcopn.h.
#include "engine/tasks/vhtcopn.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhwarn.h"
#include "engine/language/vhread.h"

namespace {

constexpr int kMsgNoTerminalChannel = 383;   // "an I/O channel could not be assigned to the terminal"
constexpr int kMsgTerminalNotClosed = 497;   // "the I/O channel to the terminal could not be closed"

TerminalFiles* filesOf(InvocationContext* ctx) {
  if (ctx->terminalFiles == nullptr) {
    ctx->terminalFiles = static_cast<TerminalFiles*>(vhgtmef(sizeof(TerminalFiles)));
    *ctx->terminalFiles = TerminalFiles{};
  }
  return ctx->terminalFiles;
}

// A write stream of its own on standard error's descriptor, closed on exec; null with errno set.
FILE* openPromptFile() {
  const int descriptor = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (descriptor < 0) return nullptr;
  FILE* stream = ::fdopen(descriptor, "w");
  if (stream == nullptr) {
    const int error = errno;
    ::close(descriptor);
    errno = error;
  }
  return stream;
}

}  // namespace

void vhtcopn() {
  TerminalFiles* files = filesOf(vhctx());
  vhtcopn_close();
  int disabled = 1;
  vh_prompting_disabled(&disabled);
  if (disabled == 0) {
    FILE* prompt = openPromptFile();
    if (prompt == nullptr) {
      const int error = errno;
      vhperr_raise(kMsgNoTerminalChannel, 1024, 1, kInsertSystemError, &error, 4);
    }
    files->prompt = prompt;
  }
  files->input = stdin;
}

void vhtcopn_close() {
  TerminalFiles* files = vhctx()->terminalFiles;
  if (files == nullptr) return;
  FILE* prompt = files->prompt;
  *files = TerminalFiles{};
  if (prompt != nullptr && std::fclose(prompt) != 0) vhperr_warn_errno(kMsgTerminalNotClosed, 0);
}

FILE* vhtcopn_input() {
  const TerminalFiles* files = vhctx()->terminalFiles;
  return files != nullptr && files->input != nullptr ? files->input : stdin;
}

FILE* vhtcopn_prompt() {
  const TerminalFiles* files = vhctx()->terminalFiles;
  return files != nullptr && files->prompt != nullptr ? files->prompt : stderr;
}
