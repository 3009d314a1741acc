// Failures of object-I/O inputs and outputs; see vhobjfile.h.
#include "engine/records/vhobjfile.h"

#include "engine/api/VarnholtObjectIO.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"

void vhobjfile_report(VarnholtObjectIO* object) {
  MessageRecord* chain = vhoio_error_message(object);
  if (chain == nullptr) return;
  if (chain->number == 0) {
    // The object recorded no failure of its own.
    vhmsg_free_chain(chain);
    return;
  }
  vhmsg_push_pending(&chain);
  vhperr_report_pending();
}
