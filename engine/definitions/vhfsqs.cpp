// Collating-sequence names of fields and the setters of value attributes.
#include "engine/definitions/vhfsqs.h"

#include <cctype>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/conversions/vhcvtyln.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/conversions/vhopcls.h"

namespace {

// The length is compared first, so the reference's text needs no terminating NUL. Case is folded
// only where both bytes are below 128; any other byte must match exactly.
bool sameName(const NameReference* reference, const char* name) {
  size_t length = std::strlen(name);
  if (reference->length != static_cast<int64_t>(length)) return false;
  for (size_t i = 0; i < length; ++i) {
    unsigned char a = static_cast<unsigned char>(reference->text[i]);
    unsigned char b = static_cast<unsigned char>(name[i]);
    if (a < 128 && b < 128 ? std::tolower(a) != std::tolower(b) : a != b) return false;
  }
  return true;
}

// A recorded digit count wins over counting. Otherwise the value is widened to 64 bits before it
// is negated, so the lowest 32-bit integer does not overflow. -120 gives 3, and 0 gives 1 because
// the count starts at 1.
int32_t digitCount(const ConstantAttributes& constant) {
  if (constant.constantDigits > 0) return constant.constantDigits;
  int64_t value = constant.integer < 0 ? -static_cast<int64_t>(constant.integer) : constant.integer;
  int32_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

// Outputs are written only for what was given: a word leaves the number alone, a number leaves the
// reference and kind alone, and a return of 0 leaves all three as the caller set them.
int vhfsqspr(int32_t* outNumber, NameReference** outReference, int32_t* outKind, int tokenKind,
             int64_t number, int32_t wordLength, const char* wordText) {
  switch (tokenKind) {
    case kSequenceWrittenWord:
      vhsymref_new(outReference, wordLength, wordText);
      *outKind = 2;
      return 1;
    case kSequenceWrittenNumber:
      if (number == 0) return 0;
      *outNumber = static_cast<int32_t>(number);
      return 1;
    case kSequenceWrittenNothing:
      return 0;
    default:
      reportInternalError("vhfsqspr", 1);
  }
}

void vhfsqssg(int32_t* outNumber, void** outSequence, int32_t* outKind, NameReference* reference) {
  *outNumber = 0;
  *outSequence = nullptr;
  *outKind = 2;
  if (reference == nullptr) reportInternalError("vhfsqssg", 1);
  // A reference with a nonzero state is passed through before any name is compared, so even one
  // spelled "ASCII" keeps number 0 and kind 2.
  if (reference->state != 0) {
    *outSequence = reference;
    return;
  }
  struct Standard {
    const char* name;
    int32_t number;
  };
  static const Standard kStandard[] = {
      {"ASCII", 1}, {"Folded_ASCII", 3}, {"EBCDIC", 2}, {"Folded_EBCDIC", 4}, {"Multinational", 5},
  };
  if (sameName(reference, "Locale")) {
    CollatingSequenceDescriptor* descriptor = nullptr;
    vh_new_locale_collating_descriptor(&descriptor);
    *outSequence = descriptor;
    *outKind = 1;
    return;
  }
  // A match reports only a number: "folded_ebcdic" gives 4, with the sequence still null and the
  // kind still 2.
  for (const Standard& standard : kStandard) {
    if (sameName(reference, standard.name)) {
      *outNumber = standard.number;
      return;
    }
  }
  *outSequence = reference;
}

void vhfscdty(int32_t dataType, void* encodingDescriptor, ValueAttributes* attributes) {
  if (dataType != 12) {
    if (encodingDescriptor != nullptr) {
      attributes->format = encodingDescriptor;
    } else {
      // The type held so far is read before it is overwritten below, since the old format can only
      // be judged together with it.
      const int32_t stored = static_cast<int32_t>(attributes->dataType);
      // Without a new format, the old one is dropped only if every test here fails: the new type
      // is not 21, the context has no conversion settings, the old format needs conversion, and
      // the change is not from a Unicode type to a non-Unicode one.
      bool keep = dataType == 21 || vhctx()->conversionSettings != nullptr ||
                  unicode_field_needs_conversion(stored, attributes->format) == 0 ||
                  (unicode_is_unicode_data_type(stored) != 0 &&
                   unicode_is_unicode_data_type(dataType) == 0);
      if (!keep) attributes->format = nullptr;
    }
    attributes->dataType = static_cast<uint32_t>(dataType);
    attributes->hasProcessingFormat = 0;
    return;
  }
  // Type 12 leaves other attributes as they are. For a literal, 407 of type 13 becomes type 1 with
  // length 3, while -407 of type 14 becomes type 2 with length 4, the extra place holding the
  // sign.
  if (attributes->dataType == 13 || attributes->dataType == 14) {
    if (attributes->format != nullptr) reportInternalError("vhfscdty", 1);
    int32_t digits = digitCount(attributes->constant);
    if (attributes->dataType == 13) {
      attributes->dataType = 1;
      attributes->length = digits;
    } else {
      attributes->dataType = 2;
      attributes->length = digits + 1;
    }
  }
}

void vhfsclpr(int32_t dataType, int32_t length, int32_t digits, int32_t decimals,
              ValueAttributes* attributes) {
  // Type 12 declares no length of its own, so only a given precision is taken over; digits of -1
  // means none was given.
  if (dataType == 12) {
    if (length != 0) reportInternalError("vhfsclpr", 1);
    if (digits != -1) {
      attributes->digits = digits;
      attributes->decimals = decimals;
      // A length of 0 stays 0; any other is recomputed from the new precision. Digits is the
      // total: 7 digits with 2 decimals pass 5 and 2, and negative decimals count as 0.
      if (attributes->length != 0) {
        attributes->length = vh_edited_numeric_length(digits - (decimals > 0 ? decimals : 0),
                                                      decimals > 0 ? decimals : 0);
      }
    }
    return;
  }
  attributes->length = length;
  // For type 16 without digits, neither branch runs and the earlier precision stays.
  if (digits != -1) {
    attributes->digits = digits;
    attributes->decimals = decimals;
  } else if (dataType != 16) {
    attributes->digits = -1;
    attributes->decimals = -1;
  }
  // A length forces occurrence 1. Without one, only an occurrence of 1 is changed, to 2; other
  // values stay.
  if (length != 0) {
    attributes->occurrence = 1;
    attributes->occurrenceCount = 0;
  } else if (attributes->occurrence == 1) {
    attributes->occurrence = 2;
  }
  attributes->nullable = 0;
}

// Kind 0 depends on the data type already stored, so the type has to be set before this call.
void vh_set_format_kind(int32_t formatKind, ValueAttributes* attributes) {
  if (formatKind != 0) {
    attributes->layoutAttribute = static_cast<uint32_t>(formatKind);
    return;
  }
  const int32_t type = static_cast<int32_t>(attributes->dataType);
  // The range test comes first, so vhopcls is asked only about types 0 to 22 other than 12.
  // Decimal and integer types keep their layout attribute; the rest have it cleared.
  bool numeric = type >= 0 && type <= 22 && type != 12 &&
                 (vhopcls(type) & (kClassDecimal | kClassInteger)) != 0;
  if (!numeric) attributes->layoutAttribute = 0;
}

SequenceItem* vh_sequence_items_take_first(SequenceItem** list) {
  SequenceItem* first = *list;
  if (first == nullptr) return nullptr;
  *list = first->next;
  // The item leaves with no link to the remaining list, which the caller's head pointer now starts
  // at.
  first->next = nullptr;
  return first;
}
