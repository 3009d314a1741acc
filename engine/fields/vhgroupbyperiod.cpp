// Period grouping; see vhgroupbyperiod.h.
#include "engine/fields/vhgroupbyperiod.h"

#include <string>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "common/ValueHandling/vhgdtpc.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhopcls.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/fields/FieldResolution.h"
#include "engine/language/vhdte.h"

namespace {

// Turns a period key into an ordinary key over a new datetime value field, so that equal periods
// compare as equal values. The period kind becomes a set of part bits, which is cut down to the
// bits the field's own mask has, and a new mask is built from what remains. The new field passes
// the same check as the old one before the key is pointed at it.
constexpr const char* kGroupByPeriodModule = "vhGroupByPeriod";
constexpr int32_t kDatetime = 15;

// Keyword codes of the date-mask tokens used for a period's mask.
constexpr int32_t kDayOfMonth = 1;   // DD0
constexpr int32_t kMonth = 7;        // MM0
constexpr int32_t kYear = 12;        // YEAR
constexpr int32_t kHour24 = 14;      // HH0
constexpr int32_t kHour12 = 16;      // HR0
constexpr int32_t kMinute = 18;      // MI0
constexpr int32_t kSecond = 20;      // SE0
constexpr int32_t kAmPm = 23;        // AM

// Kind 1 is literal text, whose value is computed as its length, so the value passed is ignored;
// kind 2 is a keyword with its code as value. The text pointer is kept as given, which suits the
// string literals passed here.
DateMaskElement* element(int32_t kind, int32_t value, const char* text) {
  auto* made = static_cast<DateMaskElement*>(vhgtmps(sizeof(DateMaskElement)));
  made->kind = kind;
  made->value = kind == 1 ? static_cast<int32_t>(std::char_traits<char>::length(text)) : value;
  made->digits = 0;
  made->text = text;
  made->next = nullptr;
  return made;
}

// A mask with exactly the parts (year, month, day, hour, AM/PM, minute, second with the
// fraction of the field's mask), written as YEAR-MM0-DD0 HH0:MI0:SE0.
DateMaskElement* maskOfParts(int32_t parts, const DateMaskElement* fieldMask) {
  bool twelveHour = false;
  const DateMaskElement* fraction = nullptr;
  for (const DateMaskElement* e = fieldMask; e != nullptr; e = e->next) {
    // Either code marks a field on a 12-hour clock; the new mask then takes the 12-hour keyword as
    // well.
    if (e->kind == 2 && (e->value == 15 || e->value == 16)) twelveHour = true;
    if (e->kind == 3) fraction = e;
  }
  DateMaskElement* first = nullptr;
  DateMaskElement* last = nullptr;
  auto append = [&](DateMaskElement* e) {
    if (last != nullptr) last->next = e;
    else first = e;
    last = e;
  };
  // The separator goes in front of every part but the first: parts 12 give YEAR-MM0, parts 80 give
  // HH0:MI0.
  auto part = [&](int32_t code, const char* separator) {
    if (first != nullptr) append(element(1, 0, separator));
    append(element(2, code, nullptr));
  };
  if ((parts & 8) != 0) part(kYear, "-");
  if ((parts & 4) != 0) part(kMonth, "-");
  if ((parts & 1) != 0) part(kDayOfMonth, "-");
  if ((parts & 16) != 0) part(twelveHour ? kHour12 : kHour24, " ");
  if ((parts & 64) != 0) part(kMinute, ":");
  if ((parts & 128) != 0) {
    part(kSecond, ":");
    if (fraction != nullptr) {
      append(element(1, 0, "."));
      auto* copy = static_cast<DateMaskElement*>(vhgtmps(sizeof(DateMaskElement)));
      *copy = *fraction;
      // The copied element still points at its follower in the field's mask; left so, a mask
      // ending here would run on into the field's elements.
      copy->next = nullptr;
      append(copy);
    }
  }
  // On a 12-hour clock the hour alone would put morning and afternoon into one group; a 24-hour
  // hour already tells them apart.
  if (twelveHour && (parts & 32) != 0) part(kAmPm, " ");
  return first;
}

}  // namespace

// Each period adds bits to the next longer one: day is 8+4+1 = 13, hour adds 16 and 32, minute 64,
// second 128.
int32_t vhgroupbyperiod_parts(int32_t periodKind) {
  switch (periodKind) {
    case kPeriodYear:
      return 8;
    case kPeriodMonth:
      return 12;
    case kPeriodDay:
      return 13;
    case kPeriodHour:
      return 61;
    case kPeriodMinute:
      return 125;
    case kPeriodSecond:
      return 253;
    default:
      return 0;
  }
}

bool vhgroupbyperiod_is_possible(const DateMaskElement* mask, int32_t periodKind) {
  if (mask == nullptr) return false;
  // One shared bit is enough: a mask with just a year passes for a month period (12 & 8 = 8), one
  // with hour and minute fails for a day (13 & 80 = 0).
  return (vhgdtpc(mask) & vhgroupbyperiod_parts(periodKind)) != 0;
}

void vhgroupbyperiod_make_value(KeyDefinition* item, TaskDefinition* task,
                                FieldResolutionContext* context) {
  auto* field = static_cast<FieldDefinition*>(item->resolvedField != nullptr ? item->resolvedField
                                                                             : item->field);
  if (field == nullptr) reportInternalError(kGroupByPeriodModule, 1);
  ValueAttributes attributes{};
  vh_init_field_attributes(&attributes);
  vhchkfl(field, context, &attributes);
  if (attributes.valid != 1 || attributes.dataType != kDatetime) {
    reportInternalError(kGroupByPeriodModule, 2);
  }
  const auto* format = static_cast<const DateFormatNode*>(attributes.format);
  const DateMaskElement* mask =
      format != nullptr && format->mask != nullptr ? format->mask->elements : nullptr;
  // For an hour period over a 24-hour mask from year to second this is 61 & 221 = 29: year, month,
  // day and hour.
  const int32_t parts =
      mask != nullptr ? vhgroupbyperiod_parts(item->datePart) & vhgdtpc(mask) : 0;
  // The key check has refused a period the field cannot give (1935).
  if (parts == 0) reportInternalError(kGroupByPeriodModule, 3);
  FieldDefinition* value = vh_new_named_value_field(field, task);
  auto* record = static_cast<DateMaskRecord*>(vhgtmps(sizeof(DateMaskRecord)));
  record->maskType = -1;
  record->elements = maskOfParts(parts, mask);
  auto* node = static_cast<DateFormatNode*>(vhgtmps(sizeof(DateFormatNode)));
  node->mask = record;
  value->value.dataType = kDatetime;
  value->value.formatSettings = node;
  ValueAttributes checked{};
  vh_init_field_attributes(&checked);
  vhchkfl(value, context, &checked);
  if (checked.valid != 1) reportInternalError(kGroupByPeriodModule, 4);
  item->field = value;
  item->resolvedField = value;
  item->fieldReferenceKind = 1;
  // The period now lives in the new field's mask. A second call on this item would find no parts
  // and end in internal error 3.
  item->datePart = 0;
}
