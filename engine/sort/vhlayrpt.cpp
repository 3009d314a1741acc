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

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/vhcmptyp.h"
#include "engine/definitions/vhnumtxt.h"

void vh_set_occurrence_count(int32_t n, int32_t* count, void** dimension) {
  *count = n < 2 ? 0 : n;
  if (dimension != nullptr && n > 1) {
    auto* record = static_cast<int32_t*>(vhgtmps(16));
    std::memset(record, 0, 16);
    record[0] = n;
    record[1] = n;
    *dimension = record;
  }
}

void vh_set_rat_iteration_flag(int32_t value) {
  InvocationContext* context = vhctx();
  if (context->ratIterationFlag == nullptr) {
    context->ratIterationFlag = static_cast<int32_t*>(vhgtmps(sizeof(int32_t)));
  }
  *context->ratIterationFlag = value;
}

int vh_rat_iteration_flag() {
  InvocationContext* context = vhctx();
  return context != nullptr && context->ratIterationFlag != nullptr && *context->ratIterationFlag != 0
             ? 1
             : 0;
}

int vh_edit_right_justify(const char* source, int32_t sourceLength, char* target,
                          int32_t targetLength) {
  if (sourceLength <= targetLength) {
    std::memmove(target + targetLength - sourceLength, source, static_cast<size_t>(sourceLength));
    std::memset(target, ' ', static_cast<size_t>(targetLength - sourceLength));
    return 42;
  }
  const int32_t dropped = sourceLength - targetLength;
  std::memmove(target, source + dropped, static_cast<size_t>(targetLength));
  for (int32_t i = 0; i < dropped; ++i) {
    if (source[i] != ' ') {
      vhperr_raise_resumable(561, 0);
      return 561;
    }
  }
  return 42;
}

void vh_larger_numeric_text(const NumericTextValue* a, const NumericTextValue* b,
                            NumericTextValue* result) {
  auto* xa = static_cast<unsigned char*>(vhgtmef(a->length + 3));
  auto* xb = static_cast<unsigned char*>(vhgtmef(b->length + 3));
  int32_t scale = 0, la = 0, lb = 0;
  vh_parse_number_text(a->text, a->length, xa, &scale, vhlocale_conventions(), &la, 0, 0);
  vh_parse_number_text(b->text, b->length, xb, &scale, vhlocale_conventions(), &lb, 0, 0);
  const int order = vh_compare_xen(xa, la, xb, lb);
  vhfrmef(reinterpret_cast<void**>(&xa));
  vhfrmef(reinterpret_cast<void**>(&xb));
  const NumericTextValue* larger = order < 0 ? b : a;
  const NumericTextValue* other = order < 0 ? a : b;
  result->state = larger->state;
  if (order == 0 && (a->state == 1 || b->state == 1)) result->state = 1;
  if (larger->length >= other->length) {
    result->text = larger->text;
    result->length = larger->length;
    return;
  }
  auto* padded = static_cast<char*>(vhgtmef(other->length));
  const int32_t blanks = other->length - larger->length;
  std::memset(padded, ' ', static_cast<size_t>(blanks));
  std::memcpy(padded + blanks, larger->text, static_cast<size_t>(larger->length));
  result->text = padded;
  result->length = other->length;
}

#include "engine/sort/vhsrcin.h"

void vh_records_past_prefix(const RecordSource* source, int32_t count, unsigned char** records) {
  if (source->kind != kSourceFixed && source->kind != kSourcePrefixed) return;
  const int32_t prefix = static_cast<const RecordSourceBlock*>(source->block)->prefix;
  for (int32_t i = 0; i < count; ++i) records[i] += prefix;
}

#include "engine/definitions/FieldRecords.h"

const int32_t* vh_value_alt_format_pair(const FieldDefinition* value) {
  return value != nullptr && value->kind == 3 ? value->value.processingType : nullptr;
}

int32_t vh_value_alt_format(const FieldDefinition* value) {
  const int32_t* pair = vh_value_alt_format_pair(value);
  return pair != nullptr && pair[0] != 0 ? pair[1] : 12;
}

int vh_value_has_alt_format(const FieldDefinition* value) {
  return vh_value_alt_format(value) != 12 ? 1 : 0;
}
