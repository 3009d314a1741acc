// Alternate processing formats; see AlternateFormat.h.
#include "engine/fields/AlternateFormat.h"

#include <cmath>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhmaxlen.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhsrcset.h"
#include "engine/api/vhtaskcur.h"
#include "engine/conversions/vhopcls.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/fields/FieldResolution.h"
#include "engine/sort/vhlayrpt.h"

#include "engine/fields/FieldEncodingText.h"

namespace {
// Type 12 means "not chosen yet" in the format arithmetic below and "no alternate format" in
// alternateformat_take_field.
constexpr int32_t kTypeUndefined = 12;
constexpr int32_t kAscii = 8;
constexpr int32_t kValueField = 3;

// A value field over the field, with its own copy of the name: appended to the current task's
// value fields when there is a task.
FieldDefinition* valueFieldOver(FieldDefinition* field) {
  FieldDefinition* made = nullptr;
  if (TaskDefinition* task = vhtask_current()) {
    made = vh_new_named_value_field(field, task);
  } else {
    // Without a task the new field gets its reference to the original here;
    // alternateformat_substitute_reference relies on finding such a reference in the copy.
    vh_new_value_field(&made);
    made->value.value = vhgvnfld(field, nullptr);
  }
  vhtext_copy_permanent(&field->name, &made->name);
  made->nameLocation = field->nameLocation;
  return made;
}

// The field a value refers to, or none when it is no field reference.
ValueNode* fieldReference(const ValueSpec* value) {
  // Callers test for null, which stands for both a missing value and one of another kind.
  if (value == nullptr || value->valueKind != 0) return nullptr;
  return static_cast<ValueNode*>(value->node);
}
}  // namespace

void alternateformat_common(int32_t firstType, int32_t firstLength, int32_t secondType,
                            int32_t secondLength, int32_t* type, int32_t* length) {
  *type = kTypeUndefined;
  *length = -1;
  if (firstType == secondType) {
    if (firstLength != secondLength) reportInternalError("AlternateProcessingFormatInfo", 170);
    *type = firstType;
    *length = firstLength;
  } else {
    // Different types are reconciled only as edited numeric, so 11 with 16 gives 16/0, while 11
    // with 12 is an internal error.
    if (firstType != kAlternateEdited && secondType != kAlternateEdited) {
      reportInternalError("AlternateProcessingFormatInfo", 178);
    }
    *type = kAlternateEdited;
    *length = 0;
  }
  // These two checks can fail only after the equal-type branch, when both operands came in with
  // type 12 or both with length -1; the other branch sets 16 and 0.
  if (*type == kTypeUndefined) reportInternalError("AlternateProcessingFormatInfo", 183);
  if (*length == -1) reportInternalError("AlternateProcessingFormatInfo", 184);
}

void alternateformat_settle(int32_t* type, int32_t* length, const AlternateDescription* operand) {
  // 11/8 is written first and kept if either test below returns; otherwise it is overwritten with
  // 16/0. An operand with a length and 15 digits keeps 11/8, one with 18 digits gives 16/0, since
  // an 8-byte double holds only 15 decimal digits reliably.
  if (*type == kAlternateFloat || *type == kTypeUndefined) {
    *type = kAlternateFloat;
    *length = 8;
    if ((operand->classBits & (kClassFloat | kClassScientific)) != 0) return;
    if (operand->hasLength != 0 && operand->digits <= 15) return;
    *type = kAlternateEdited;
    *length = 0;
    return;
  }
  if (*type == kAlternateEdited) return;
  reportInternalError("AlternateProcessingFormatInfo", 270);
}

void alternateformat_combine(int32_t noDefault, const AlternateDescription* first,
                             const AlternateDescription* second, AlternateDescription* result) {
  // When no case below applies, present stays 0 and the result's type and length are left unset,
  // so callers must test present first.
  result->present = 0;
  if (first->present != 0 && second->present != 0) {
    result->present = 1;
    alternateformat_common(first->type, first->length, second->type, second->length,
                           &result->type, &result->length);
  } else if (first->present != 0) {
    result->present = 1;
    result->type = first->type;
    result->length = first->length;
    // The operand without a format decides whether the other's floating point can stay; a format
    // of 16 passes through with its length.
    alternateformat_settle(&result->type, &result->length, second);
  } else if (second->present != 0) {
    result->present = 1;
    result->type = second->type;
    result->length = second->length;
    alternateformat_settle(&result->type, &result->length, first);
  } else if (noDefault == 0) {
    result->present = 1;
    result->type = kTypeUndefined;
    result->length = 0;
    // Settling can move 11 to 16 but never back, so floating point survives only if both operands
    // allow it: 10 digits then 18 gives 11/8, then 16/0.
    alternateformat_settle(&result->type, &result->length, first);
    alternateformat_settle(&result->type, &result->length, second);
  }
}

void alternateformat_substitute_field(FieldDefinition** field) {
  // Only value fields carry an alternate format: every other kind stays as it is.
  FieldDefinition* original = *field;
  if (vh_value_has_alt_format(original) == 0) return;
  FieldDefinition* copy = valueFieldOver(original);
  // This mark is what alternateformat_substitute_reference checks when it is handed a field
  // already resolved.
  copy->value.alternateCopy = 1;
  *field = copy;
}

void alternateformat_substitute_operand(ValueSpec** value) {
  ValueNode* node = fieldReference(*value);
  if (node == nullptr) reportInternalError("AlternateProcessingFormatHelper", 134);
  auto* field = static_cast<FieldDefinition*>(node->target);
  FieldDefinition* substituted = field;
  alternateformat_substitute_field(&substituted);
  // A changed pointer is the sign that a copy was made. The caller's value is then replaced by a
  // new reference that keeps the old name location; the old node is not altered.
  if (substituted != field) *value = vhgvnfld(substituted, &node->nameLocation);
}

void alternateformat_substitute_reference(FieldDefinition** field, int32_t* resolved,
                                          FieldResolutionContext* context) {
  if (*resolved == 1) {
    if ((*field)->kind != kValueField || (*field)->value.alternateCopy != 1) {
      reportInternalError("AlternateProcessingFormatHelper", 220);
    }
    return;
  }
  // Resolution comes first because the alternate format is looked up on the field found, not on
  // the unresolved one.
  FieldDefinition* found = fieldresolution_resolve_field(*field, 1, context, nullptr);
  if (found == nullptr) reportInternalError("AlternateProcessingFormatHelper", 183);
  validatedfields_add(context, found);
  FieldDefinition* substituted = found;
  alternateformat_substitute_field(&substituted);
  // No copy was made, so *resolved is left alone: 1 means "replaced by a marked copy", not merely
  // "resolved".
  if (substituted == found) {
    *field = found;
    return;
  }
  if (substituted->kind != kValueField) reportInternalError("AlternateProcessingFormatHelper", 196);
  ValueNode* node = fieldReference(substituted->value.value);
  if (node == nullptr) reportInternalError("AlternateProcessingFormatHelper", 199);
  // The target and kind must be set before the copy is resolved below, so that its resolution sees
  // a reference by definition to the field found.
  node->target = found;
  node->referenceKind = 2;
  FieldResolutionImp* resolution = fieldresolution_of_task(context->task);
  *field = fieldresolution_resolve_side_field(resolution, substituted, 0, nullptr);
  *resolved = 1;
}

void alternateformat_take_field(FieldDefinition** field) {
  FieldDefinition* held = *field;
  const int32_t type = vh_value_alt_format(held);
  if (type == kTypeUndefined) return;
  if ((vhopcls(type) & kClassFloat) == 0) {
    if (type != kAlternateEdited) reportInternalError("AlternateProcessingFormatHelper", 267);
    return;
  }
  // Unlike a copy from alternateformat_substitute_field, this one is not marked alternateCopy. The
  // held field itself keeps its type.
  FieldDefinition* edited = valueFieldOver(held);
  edited->value.dataType = kAlternateEdited;
  edited->value.length = 0;
  *field = edited;
}

void alternateformat_edited_format(int32_t present, int32_t* type, void** format,
                                   int32_t* length, int32_t* scale) {
  if (present == 0) reportInternalError("AlternateProcessingFormatHelper", 330);
  *type = kAlternateEdited;
  *format = nullptr;
  *length = vh_max_field_length(kAlternateEdited);
  *scale = 0;
}

double alternateformat_decimal_places(int32_t* places, double* value) {
  const double v = std::fabs(*value);
  int32_t n = *places;
  // A request of 0 to 15 places skips this choice and is only trimmed by the loop further down.
  // Above 15, the request serves as an upper limit for values below 1.
  if (n == -1 || n > 15) {
    const int32_t limit = n == -1 ? 322 : (n < 322 ? n : 322);
    double whole = 0;
    const double fraction = std::modf(v, &whole);
    if (fraction == 0) {
      n = 0;
    } else if (whole != 0) {
      // One digit before the point plus 14 after makes 15; the loop below drops a place for each
      // further whole digit. 123.456 goes from 14 to 12.
      n = 14;
    } else {
      // For 0.005, e is -7 and the product -2107, so the floor is -3 and 18 places are wanted. The
      // loop then cuts this to 17, which leaves 15 significant digits after the two leading zeros.
      int e = 0;
      std::frexp(v, &e);
      // The floor, not C's truncation towards zero: for e = -10, -3010 / 1000 is -4 rounded
      // down (-3 truncated would give one place too few).
      const int64_t product = static_cast<int64_t>(e) * 301;
      int64_t floor = product / 1000;
      if (product % 1000 != 0 && product < 0) --floor;
      const int64_t wanted = 15 - floor;
      n = static_cast<int32_t>(wanted < limit ? wanted : limit);
      if (n < 0) n = 0;
    }
  }
  while (n > 0 && v >= std::pow(10.0, 15 - n)) --n;
  *places = n;
  // With 2 places the limit is 0.001. The test uses the magnitude, so small negative values become
  // 0 too.
  const double smallest = std::pow(10.0, -(n + 1));
  if (v < smallest) *value = 0;
  return smallest;
}

void whitespace_in_encoding(int32_t encoding, uint8_t* out, int32_t* count,
                            int32_t* bytesPerCharacter) {
  if (encoding == kAscii) {
    out[0] = ' ';
    out[1] = '\t';
    *count = 2;
    *bytesPerCharacter = 1;
    return;
  }
  // The length is counted in bytes after conversion, so a two-byte encoding gives a count of 4 and
  // 2 bytes per character.
  const FieldEncodingText text(" \t", 2, encoding);
  std::memcpy(out, text.data(), text.length());
  *count = static_cast<int32_t>(text.length());
  *bytesPerCharacter = *count / 2;
}

void whitespace_split(int32_t encoding, uint8_t* blank, uint8_t* tab,
                      int32_t* bytesPerCharacter) {
  uint8_t both[8];
  int32_t count = 0;
  // This call also sets *bytesPerCharacter, which both copies below use as their size and the
  // second as the tab's offset.
  whitespace_in_encoding(encoding, both, &count, bytesPerCharacter);
  std::memcpy(blank, both, static_cast<size_t>(*bytesPerCharacter));
  std::memcpy(tab, both + *bytesPerCharacter, static_cast<size_t>(*bytesPerCharacter));
}

uint8_t* bytes_copy(int32_t length, const uint8_t* bytes) {
  // A length of 0 or less still yields a one-byte block to be released with bytes_free, and bytes
  // is then not read.
  auto* copy = static_cast<uint8_t*>(vhgtmef(length > 0 ? length : 1));
  if (length > 0) std::memcpy(copy, bytes, static_cast<size_t>(length));
  return copy;
}

void bytes_free(uint8_t** bytes) {
  // Null is accepted, and the pointer is cleared after release, so a second call on the same
  // variable does nothing.
  if (*bytes == nullptr) return;
  void* block = *bytes;
  vhfrmef(&block);
  *bytes = nullptr;
}
