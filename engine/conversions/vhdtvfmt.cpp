// Date/time value formatters.
#include "engine/conversions/vhdtvfmt.h"

#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/execution/RunContext.h"

// Fills a new record that keeps the dateFormat pointer without copying the format, so the format
// must live at least as long as the formatter.
DateValueFormatter* vh_new_date_value_formatter(const void* dateFormat) {
  auto* formatter = static_cast<DateValueFormatter*>(vhgtmef(sizeof(DateValueFormatter)));
  formatter->dateFormat = dateFormat;
  formatter->conventions = vhlocale_conventions();
  formatter->allocator = runcontext_get_memory_allocator();
  return formatter;
}
