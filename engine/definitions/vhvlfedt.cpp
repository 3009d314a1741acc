// Edits of values checked against the value's type, number texts and hash fill; see
// vhvalchk.h.
#include <cstring>
#include <initializer_list>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtpair.h"
#include "engine/definitions/vhvalchk.h"

// Decides whether an edit suits the type of the value it is applied to, and holds two independent
// helpers for number texts and hash fill. vhvlfedt switches on the edit's kind and ends in one of
// three ways: the edit is kept, it is dropped with a warning while the value stays valid, or it is
// dropped and the value is marked invalid. Setting editKind to 0 is what drops an edit, because
// kind 0 returns at once on a later check. The subfield type check is shared by kinds 5 and 7 and
// reports its own message.
int32_t vhHashFillSetting = 0;

namespace {

constexpr int kMsgEditIgnored = 669;    // EDITFUNCIG (warning)
constexpr int kMsgNumericEdit = 671;    // NUMEDITIV
constexpr int kMsgDateEdit = 668;       // DATEEDITIV
constexpr int kMsgSubfieldEdit = 812;   // SUBFIELDEDITIV
constexpr int kMsgMatchByCharacter = 2503;  // MBPATMIS
constexpr int kMsgNotDateField = 991;   // COMPNOTDATETIMEFLD
constexpr int kMsgComponentMissing = 996;  // DATECOMPNOTAV

bool oneOf(uint32_t type, std::initializer_list<uint32_t> types) {
  for (uint32_t t : types) {
    if (t == type) return true;
  }
  return false;
}

// The class of a type; the undefined type counts as undefined.
int classOf(uint32_t type) { return type <= 22 ? vhdtclas(static_cast<int32_t>(type)) : 4; }

}  // namespace

int vh_check_subfield_type(uint32_t dataType, const TextPosition* location) {
  if (classOf(dataType) <= kTypeClassDatetime) return 1;
  vhck_report(kMsgSubfieldEdit, 32, location);
  return 2;
}

void vhvlfedt(FieldEdit* edit, ValueAttributes* result, const TextPosition* location) {
  if (edit == nullptr) vhinterr("vhvlfedt", 73);
  const uint32_t type = result->dataType;
  int message = 0;
  switch (edit->editKind) {
    case 0:
      return;
    case 1: {
      bool useful = true;
      // Subkinds 1 and 2 work only for the listed types; another subkind is kept for each type.
      // With subkind 2 and type 1, useful becomes false, message 669 is reported and the edit is
      // dropped, but result->valid is untouched.
      if (edit->subKind == 1) useful = oneOf(type, {0, 1, 2, 15, 16, 21, 22});
      if (edit->subKind == 2) useful = oneOf(type, {0, 15});
      if (!useful) {
        vhck_report(kMsgEditIgnored, 2, location);
        edit->editKind = 0;
      }
      return;
    }
    case 3:
      if (oneOf(type, {0, 15, 19})) message = kMsgNumericEdit;
      break;
    case 4:
      if (type != 15) message = kMsgDateEdit;
      break;
    case 5: {
      // The type check has already reported 812, so this returns directly; falling through to the
      // common end could report a second message for the same edit.
      if (vh_check_subfield_type(type, location) != 1) {
        edit->editKind = 0;
        result->valid = 0;
        return;
      }
      auto* format = static_cast<SubfieldFormat*>(edit->parsed);
      // The expression is checked first, and the numbers only if it passes.
      if (vhckregx(format->expression) == 0 || vh_check_subfield_numbers(format) == 0) {
        edit->editKind = 0;
        result->valid = 0;
        return;
      }
      if (format->expression->options != 0 && classOf(type) != kTypeClassCharacter) {
        message = kMsgMatchByCharacter;
      }
      break;
    }
    case 6:
      if (type != 15) {
        message = kMsgNotDateField;
        break;
      }
      if (result->format == nullptr) vhinterr("vhchkdtc", 57);
      if (vh_date_component_format(result->format, edit->component) == nullptr) {
        message = kMsgComponentMissing;
      }
      break;
    case 7:
      if (vh_check_subfield_type(type, location) != 1) {
        edit->editKind = 0;
        result->valid = 0;
      }
      return;
    default:
      vhinterr("vhvlfedt", 1);
  }
  if (message != 0) {
    vhck_report(message, 32, location);
    edit->editKind = 0;
    result->valid = 0;
  }
}

// Returns 1 when the text reads as a number and 0 otherwise, not a length. Leading blanks and tabs
// are skipped, and an empty or blank text gives 1. With "," and "." as separators, "1,234.50"
// gives 1, while "1,,2" gives 0 because no digit follows the first comma.
int vh_numeric_text_length(const char* text, int32_t length,
                           const LocaleConventions* conventions) {
  int32_t i = 0;
  while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i == length) return 1;
  if (text[i] == '+' || text[i] == '-') ++i;
  const char* grouping = conventions != nullptr ? conventions->thousandsSeparator : nullptr;
  const int32_t groupingLength = conventions != nullptr ? conventions->thousandsSeparatorLength : 0;
  const char* point = conventions != nullptr ? conventions->decimalPoint : ".";
  const int32_t pointLength = conventions != nullptr ? conventions->decimalPointLength : 1;
  bool lastWasDigit = false;
  while (i < length) {
    if (text[i] >= '0' && text[i] <= '9') {
      lastWasDigit = true;
      ++i;
      continue;
    }
    // The decimal point is tried before the grouping separator, and only digits may follow it, so
    // "12.3.4" gives 0.
    if (pointLength > 0 && length - i >= pointLength &&
        std::memcmp(text + i, point, static_cast<size_t>(pointLength)) == 0) {
      i += pointLength;
      for (; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
      }
      return 1;
    }
    // The strict comparison guarantees a character after the separator, which keeps the digit test
    // inside the text. Group sizes are not checked.
    if (groupingLength > 0 && lastWasDigit && length - i > groupingLength &&
        std::memcmp(text + i, grouping, static_cast<size_t>(groupingLength)) == 0 &&
        text[i + groupingLength] >= '0' && text[i + groupingLength] <= '9') {
      i += groupingLength;
      lastWasDigit = false;
      continue;
    }
    return 0;
  }
  return 1;
}

// A length of zero or less must not reach memset, where a negative one would become a huge size.
// No terminator is written.
void vh_fill_hash_marks(char* buffer, int32_t length) {
  if (vhHashFillSetting != 0 && length > 0) std::memset(buffer, '#', static_cast<size_t>(length));
}
