// The ambiguity check of date masks: neighbouring names, neighbouring short numbers, and names
// followed by letters or (for abbreviations ending in a period) by a period.
#include "common/ValueHandling/vhckdtre.h"

#include <cctype>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/ValueHandling/VHDateMaskElement.h"

namespace {

bool isName(const DateMaskElement* e) {
  return e->kind == kDateMaskTokenElement &&
         (e->value == 2 || e->value == 3 || e->value == 8 || e->value == 9);
}

bool isShortNumber(const DateMaskElement* e) {
  if (e->kind != kDateMaskTokenElement) return false;
  switch (e->value) {
    case 0: case 6: case 13: case 15: case 17: case 19: return true;
    default: return false;
  }
}

}  // namespace

int vhckdtre(const DateMaskElement* list, const LocaleConventions* conventions) {
  if (!list) reportInternalError("vhckdtre", 153);
  if (!conventions) reportInternalError("vhckdtre", 154);
  for (const DateMaskElement* e = list; e && e->next; e = e->next) {
    const DateMaskElement* n = e->next;
    if (e->kind != kDateMaskTokenElement) continue;
    if (isName(e) && isName(n)) return 0;
    if (isShortNumber(e) && isShortNumber(n)) return 0;
    if (isName(e) && n->kind == kDateMaskLiteralElement && n->value > 0) {
      unsigned char first = static_cast<unsigned char>(n->text[0]);
      if (std::isalpha(first)) return 0;
      if (first == '.' && e->value == 3 && locale_day_abbreviations_have_period(conventions)) return 0;
      if (first == '.' && e->value == 9 && locale_month_abbreviations_have_period(conventions)) {
        return 0;
      }
    }
  }
  return 1;
}
