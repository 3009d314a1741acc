// Names of date/time part kinds; see ValueKindText.h.
#include "engine/functions/ValueKindText.h"

#include "common/ResourceInterlude/MessageCatalogue.h"

namespace {

constexpr int kFirstPartText = 10092;  // "day", then the other parts in kind order
constexpr int kAnyPartText = 10102;    // "date/time"

}  // namespace

void valuekind_get_text(int32_t kind, char* buffer, int32_t* length) {
  const int id = kind >= 2 && kind <= 11 ? kFirstPartText + (kind - 2) : kAnyPartText;
  int copied = 0;
  resource_text_get(id, buffer, &copied);
  *length = copied;
}
