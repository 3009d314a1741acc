// Report record context and layout services; see vhlayrpt.h.
#include "engine/sort/vhlayrpt.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"

int32_t vh_report_line_word() {
  InvocationContext* context = vhctx();
  return context != nullptr ? context->reportLineWord : 0;
}

void vh_report_store_line_word(int32_t word) {
  if (InvocationContext* context = vhctx()) context->reportLineWord = word;
}
