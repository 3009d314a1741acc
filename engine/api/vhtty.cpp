// The controlling terminal's output stream (opened once per process) and the interactive setting.
#include "engine/api/vhtty.h"

#include <stdio.h>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhmem.h"

FILE* vhtty_stream() {
  static FILE* stream = [] {
    char name[L_ctermid];
    FILE* tty = ctermid(name) != nullptr ? std::fopen(name, "w") : nullptr;
    return tty != nullptr ? tty : stderr;
  }();
  return stream;
}

void vhtty_set_interactive(int value) {
  InvocationContext* ctx = vhctx();
  if (ctx->interactiveSetting == nullptr) {
    ctx->interactiveSetting = static_cast<int32_t*>(vhgtmef(sizeof(int32_t)));
  }
  *ctx->interactiveSetting = value;
}

int vhtty_interactive_setting() {
  const int32_t* setting = vhctx()->interactiveSetting;
  return setting != nullptr ? *setting : 1;
}
