// Function values and regular-expression values; see vhfunceval.h.
#include "engine/functions/vhfunceval.h"

// Produces values as pointer and length pairs. A function node is evaluated against the current
// record on each call. For a regular expression, a capture layout is computed from the sub-field
// elements, and the build step then applies it to a match, finding layout, work buffer and
// compiled expression in the node's slots. The layout's workLength ties the two steps together:
// the build step fills up to that many bytes, so the buffer in the work slot must be at least that
// large.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <climits>
#include <cstring>

#include "common/ValueHandling/vhregex.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhvaldsc.h"
#include "engine/fields/RecordInstance.h"
#include "engine/functions/VHFunctionNode.h"

void vhfunctionnode_evaluate_cached(ProcessingDescriptor* node, RecordInstance* record,
                                    ValueEvaluationState* state, const unsigned char** value,
                                    int32_t* length, ValueResultFormat* format,
                                    int32_t* valueState) {
  VHFunctionNode* function = vhfunction_node_of(node);
  state->valueUnderEvaluation = node;
  // The node's evaluation also yields a bit offset, which has no place in this function's results
  // and is dropped.
  int32_t bitOffset = 0;
  *format = vh_empty_result_format();
  function->evaluate(record, state, value, &bitOffset, length, format, valueState);
  // The arguments' extraction pointed the state at their own records.
  state->valueUnderEvaluation = node;
}

RegexCaptureLayout* vh_new_capture_layout(const SubfieldElement* elements, int32_t inputLength) {
  int32_t count = 0;
  for (const SubfieldElement* e = elements; e != nullptr; e = e->next) ++count;
  // The struct already contains one piece, so three elements add two more, and an empty list still
  // leaves one slot.
  const size_t size = sizeof(RegexCaptureLayout) +
                      sizeof(RegexCapturePiece) * static_cast<size_t>(count > 0 ? count - 1 : 0);
  auto* layout = static_cast<RegexCaptureLayout*>(vhgtmef(static_cast<int64_t>(size)));
  std::memset(layout, 0, size);
  const int32_t input = inputLength > 0 ? inputLength : 0;
  // Summed in 64 bits because several groups over a long input can pass INT32_MAX; the total is
  // clamped when it is stored.
  int64_t longest = 0;
  int32_t i = 0;
  for (const SubfieldElement* e = elements; e != nullptr; e = e->next, ++i) {
    RegexCapturePiece& piece = layout->pieces[i];
    if (e->kind == 1) {
      piece.group = e->number;
      longest += input;  // a group is a part of the input at most
    } else {
      piece.group = -1;
      piece.length = e->text != nullptr && e->number > 0 ? e->number : 0;
      piece.text = e->text;
      longest += piece.length;
    }
  }
  layout->count = count;
  // For an input of 10 bytes, group 1, a one-byte literal and group 2 give 10 + 1 + 10 = 21.
  layout->workLength = count > 0 ? static_cast<int32_t>(longest < INT32_MAX ? longest : INT32_MAX)
                                 : input;
  return layout;
}

void vh_regex_build_value(const unsigned char* match, int32_t length, const void* offsets,
                          ProcessingDescriptor* node, const unsigned char** value,
                          int32_t* valueLength) {
  const auto* vector = static_cast<const PCRE2_SIZE*>(offsets);
  const auto* layout =
      static_cast<const RegexCaptureLayout*>(node->slot[kRegexSlotExtraction].pointer);
  if (layout == nullptr || layout->count == 0) {
    // The whole match, where it stands in the value.
    const PCRE2_SIZE start = vector[0];
    const PCRE2_SIZE end = vector[1];
    // An unset or reversed pair, or one ending past the text, gives an empty value whose pointer
    // still points into the match text.
    if (start == PCRE2_UNSET || end < start || end > static_cast<PCRE2_SIZE>(length)) {
      *value = match;
      *valueLength = 0;
      return;
    }
    *value = match + start;
    *valueLength = static_cast<int32_t>(end - start);
    return;
  }
  // The result points into this buffer, so the next build with the same buffer overwrites it.
  auto* work = static_cast<unsigned char*>(node->slot[kRegexSlotWork].pointer);
  const int32_t capacity = layout->workLength;
  int32_t at = 0;
  const auto* compiled = static_cast<const vhregex*>(node->slot[kRegexSlotExpression].pointer);
  // Bounds the index into the offsets: a piece naming a higher group than the expression has adds
  // nothing.
  const int32_t groups = compiled != nullptr ? compiled->groupCount : 0;
  for (int32_t i = 0; i < layout->count; ++i) {
    const RegexCapturePiece& piece = layout->pieces[i];
    const unsigned char* bytes = nullptr;
    int32_t size = 0;
    if (piece.group < 0) {
      bytes = reinterpret_cast<const unsigned char*>(piece.text);
      size = piece.length;
    } else if (piece.group <= groups) {
      const PCRE2_SIZE start = vector[2 * piece.group];
      const PCRE2_SIZE end = vector[2 * piece.group + 1];
      if (start != PCRE2_UNSET && end >= start && end <= static_cast<PCRE2_SIZE>(length)) {
        bytes = match + start;
        size = static_cast<int32_t>(end - start);
      }
    }
    // A piece that does not fit is cut to the room left, and once the buffer is full later pieces
    // add nothing.
    if (size > capacity - at) size = capacity - at;
    if (size > 0 && bytes != nullptr) {
      std::memcpy(work + at, bytes, static_cast<size_t>(size));
      at += size;
    }
  }
  *value = work;
  *valueLength = at;
}

#undef PCRE2_CODE_UNIT_WIDTH
