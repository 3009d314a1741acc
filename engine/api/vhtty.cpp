// The controlling terminal's stream (opened once per process) and the interactive setting.
#include "engine/api/vhtty.h"

#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhclargi.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhwarn.h"

namespace {

FILE* g_terminal = nullptr;    // the controlling terminal, null when the process has none
FILE* g_terminalIn = nullptr;  // the same terminal for reading the operator's answers
bool g_opened = false;

// Leaves either both streams open or neither, so code that finds g_terminal set may use
// g_terminalIn without a test. Callers must hold the signal lock.
void openOnce() {
  if (g_opened) return;
  // Set before the attempt, so a failed open is not repeated on each message; only vhtty_close
  // allows another try.
  g_opened = true;
  char name[L_ctermid];
  if (ctermid(name) == nullptr) return;
  g_terminal = std::fopen(name, "a+");
  if (g_terminal != nullptr) g_terminalIn = std::fopen(name, "r");
  if (g_terminal != nullptr && g_terminalIn == nullptr) {
    std::fclose(g_terminal);
    g_terminal = nullptr;
  }
}

}  // namespace

FILE* vhtty_stream() {
  vhlock_signals();
  openOnce();
  vhunlock_signals();
  if (g_terminal == nullptr) return stderr;
  // The result is ignored, since a terminal need not support seeking.
  std::fseek(g_terminal, 0, SEEK_END);
  return g_terminal;
}

int vhtty_has_terminal() {
  vhtty_stream();
  return g_terminal != nullptr ? 1 : 0;
}

void vhtty_set_interactive(int value) {
  InvocationContext* ctx = vhctx();
  // A null pointer means that nothing was ever set, which vhtty_interactive treats differently
  // from a stored 0: it then looks at the terminal itself.
  if (ctx->interactiveSetting == nullptr) {
    ctx->interactiveSetting = static_cast<int32_t*>(vhgtmef(sizeof(int32_t)));
  }
  *ctx->interactiveSetting = value;
}

int vhtty_interactive_setting() {
  const int32_t* setting = vhctx()->interactiveSetting;
  return setting != nullptr ? *setting : 1;
}

int vhtty_is_foreground(FILE* stream) {
  const pid_t group = getpgrp();
  if (group == -1) {
    vhperr_warn_errno(551, 1, kInsertText, "getpgrp", 7);
    return 0;
  }
  const pid_t foreground = tcgetpgrp(fileno(stream));
  if (foreground == -1) {
    vhperr_warn_errno(551, 1, kInsertText, "tcgetpgrp", 9);
    return 0;
  }
  return foreground == group ? 1 : 0;
}

int vhtty_interactive() {
  if (vhclargi_client_server() != 0) return 0;
  const int32_t* setting = vhctx()->interactiveSetting;
  if (setting != nullptr) return *setting;
  // This test must come before the next line: it opens the terminal on first use and ensures that
  // g_terminal is not null when its descriptor is taken.
  if (vhtty_has_terminal() == 0) return 0;
  return vhtty_is_foreground(g_terminal);
}

void vhtty_write(const char* text, int length, int mode) {
  FILE* stream = vhtty_stream();
  // The precision limits the output to length characters, so the text needs no NUL. The first
  // failing step skips the rest, and the flush makes the text appear at once.
  if (std::fprintf(stream, "%.*s", length, text) < 0 ||
      (mode == 32 && std::fputc('\n', stream) == EOF) || std::fflush(stream) != 0) {
    vhperr_raise(382, 1024, 0);
  }
}

int vhtty_read_reply(char* buffer, int size) {
  if (vhtty_has_terminal() == 0) vhperr_raise(383, 1024, 0);
  // Pushes out a prompt still in the buffer before the wait for the answer.
  std::fflush(g_terminal);
  FILE* in = g_terminalIn;
  buffer[0] = '\0';
  // fgets stores at most size - 1 characters, so one more is read by hand below and the buffer
  // needs size + 1 bytes. With size 4, "abcdef" is read as "abc", then 'd' is added, "ef" is
  // dropped and 4 is returned.
  if (size > 1 && std::fgets(buffer, size, in) == nullptr) vhperr_raise(381, 1024, 0);
  int length = static_cast<int>(std::strlen(buffer));
  if (length > 0 && buffer[length - 1] == '\n') {
    buffer[length - 1] = '\0';
    return length - 1;
  }
  // No newline was stored, so the line is at least size - 1 characters long. If the newline comes
  // next, the line fitted exactly.
  int c = std::fgetc(in);
  if (c == EOF) vhperr_raise(381, 1024, 0);
  if (c == '\n') return length;
  buffer[length++] = static_cast<char>(c);
  buffer[length] = '\0';
  while ((c = std::fgetc(in)) != '\n') {
    // The loop has no other exit at the end of input; it relies on vhperr_raise not returning.
    if (c == EOF) vhperr_raise(381, 1024, 0);
  }
  return length;
}

void vhtty_close() {
  vhlock_signals();
  FILE* stream = g_terminal;
  FILE* in = g_terminalIn;
  g_terminal = nullptr;
  g_terminalIn = nullptr;
  // The state is reset under the lock, so the next use opens the terminal anew; the slower closing
  // happens outside it, on the local copies.
  g_opened = false;
  vhunlock_signals();
  if (in != nullptr) std::fclose(in);
  if (stream != nullptr && std::fclose(stream) != 0) vhperr_warn_errno(497, 0);
}
