// Small routines shared by the definitions; see vhdefsml.h.
#include "engine/definitions/vhdefsml.h"

#include <cstring>
#include <string>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"

namespace {

// Settles small questions about task definitions and number texts. The output check walks the
// outputs once and carries one field pointer through the dispatchable calls, so comparisons of
// different outputs are tied to the same field. The exponent routine works in two passes: it first
// reduces the text to bare digits and a power of ten, then computes the exact length before it
// writes anything. The remaining routines answer from their arguments alone and keep no state.
constexpr int64_t kLongestEdited = 65535;
constexpr int64_t kLongestEditedExtended = 256;
constexpr int32_t kCallerSource = 1;

// Only the word is folded to upper case, so the keyword has to be given in capitals. Lengths must
// agree first: "Day" matches "DAY", while "DA" and "DAYS" do not.
bool sameWord(const CountedText* word, const char* keyword) {
  const auto length = static_cast<int32_t>(std::strlen(keyword));
  if (word->length != length) return false;
  for (int32_t i = 0; i < length; ++i) {
    char c = word->data[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != keyword[i]) return false;
  }
  return true;
}

constexpr int32_t kComparatorEq = 1;
constexpr int32_t kActionOmit = 2;

// The field a comparison's left operand names (a field reference), or none.
const void* comparedField(const ConditionNode* comparison) {
  const auto* left = static_cast<const ValueSpec*>(comparison->left);
  // Anything but a plain operand (flags and kind both 0) counts as having no field, which makes
  // the comparison unfit for dispatch.
  if (left == nullptr || left->valueFlags != 0 || left->valueKind != 0) return nullptr;
  const auto* node = static_cast<const ValueNode*>(left->node);
  return node != nullptr ? node->target : nullptr;
}

// A comparison that dispatch can use: its comparator one of the allowed ones and its left operand
// the same field as every comparison before it (the first one seen sets the field).
bool dispatchable(const ConditionNode* node, bool equalAllowed, const void** field) {
  if (node == nullptr || node->nodeKind != kConditionComparison) return false;
  const bool range = node->comparator >= 5 && node->comparator <= 8;
  if (!range && !(equalAllowed && node->comparator == kComparatorEq)) return false;
  const void* target = comparedField(node);
  if (target == nullptr) return false;
  // The caller's pointer is set only after the comparison has passed the tests above, and is never
  // replaced afterwards.
  if (*field == nullptr) *field = target;
  return *field == target;
}

}  // namespace

int32_t vh_selection_dispatch_outputs(const TaskDefinition* task) {
  int32_t counted = 0;
  const void* field = nullptr;
  for (const OutputEntry* output = task->outputList.head; output != nullptr;
       output = output->next) {
    const SelectionItem* selection = output->selections;
    // An output without a selection is skipped, not refused, so the answer can be smaller than the
    // number of outputs.
    if (selection == nullptr) continue;
    ++counted;
    if (selection->nextSelection != nullptr || selection->action == kActionOmit) return 0;
    const auto* root = static_cast<const ConditionNode*>(selection->condition);
    if (root == nullptr) return 0;
    if (root->nodeKind == kConditionComparison) {
      if (!dispatchable(root, true, &field)) return 0;
    } else if (root->nodeKind == kConditionAnd) {
      // Equality is not accepted inside an AND, and neither is a nested AND, since both operands
      // must themselves be comparisons. A range such as field GE 10 AND field LT 20 passes.
      if (!dispatchable(static_cast<const ConditionNode*>(root->left), false, &field) ||
          !dispatchable(static_cast<const ConditionNode*>(root->right), false, &field)) {
        return 0;
      }
    } else {
      return 0;
    }
  }
  return counted;
}

int vh_expand_exponent_text(const char* text, int32_t length, char* out, int32_t* outLength,
                            int measureOnly) {
  int32_t mantissaEnd = length;
  int64_t exponent = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] != 'E') continue;
    mantissaEnd = i;
    int32_t at = i + 1;
    bool negative = false;
    if (at < length && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    for (; at < length; ++at) {
      exponent = exponent * 10 + (text[at] - '0');
      if (exponent < 0) return 0;
      // Tested at each digit, so the 64-bit value cannot overflow. The sign is applied later, so
      // the limit of 131070 holds for negative exponents too, and even for a zero mantissa.
      if (exponent > kLongestEdited * 2) return 0;  // far beyond any result length
    }
    if (negative) exponent = -exponent;
    break;
  }
  // The digits without the point; each fraction digit lowers the exponent. Leading zeros are
  // dropped; trailing zeros are dropped and each raises the exponent.
  std::string kept;
  bool inFraction = false;
  for (int32_t i = 0; i < mantissaEnd; ++i) {
    const char c = text[i];
    if (c == '.') {
      inFraction = true;
    } else if (c >= '0' && c <= '9') {
      // For "1.5E-3" the exponent goes from -3 to -4 and the kept digits are "15", meaning 15
      // times ten to the -4.
      if (inFraction) --exponent;
      if (c != '0' || !kept.empty()) kept.push_back(c);
    }
  }
  // "1500E-1" arrives here as "1500" with exponent -1 and leaves as "15" with exponent 1, which is
  // written as "150".
  while (!kept.empty() && kept.back() == '0') {
    kept.pop_back();
    ++exponent;
  }
  const auto digits = static_cast<int64_t>(kept.size());

  const char* separator = ".";
  const int32_t separatorLength = 1;
  // A text that begins with the point keeps that style: ".5E-1" becomes ".05", while "0.5E-1"
  // becomes "0.05".
  const bool leadingPoint = length > 0 && text[0] == '.';
  int64_t resultLength;
  if (digits == 0) {
    resultLength = 1;
  } else if (exponent >= 0) {
    resultLength = digits + exponent;
  } else if (-exponent < digits) {
    resultLength = digits + separatorLength;
  } else {
    resultLength = separatorLength + (leadingPoint ? 0 : 1) + (-exponent);
  }
  const int64_t longest =
      vhctx()->conversionSettings != nullptr ? kLongestEditedExtended : kLongestEdited;
  // The longest accepted results are therefore 65534 and 255 characters. On refusal neither
  // *outLength nor out has been touched.
  if (resultLength > longest - 1) {
    return 0;
  }
  *outLength = static_cast<int32_t>(resultLength);
  // The branches below mirror those that computed the length and must be changed together with
  // them, or the text and *outLength disagree. No NUL is appended.
  if (measureOnly == 0) {
    int64_t at = 0;
    if (digits == 0) {
      out[at++] = '0';
    } else if (exponent >= 0) {
      std::memcpy(out, kept.data(), static_cast<size_t>(digits));
      at = digits;
      for (int64_t i = 0; i < exponent; ++i) out[at++] = '0';
    } else if (-exponent < digits) {
      // The exponent is negative here: "12E-1" has 2 digits and exponent -1, so 1 digit stands
      // before the point.
      const int64_t integerDigits = digits + exponent;
      std::memcpy(out, kept.data(), static_cast<size_t>(integerDigits));
      at = integerDigits;
      std::memcpy(out + at, separator, static_cast<size_t>(separatorLength));
      at += separatorLength;
      std::memcpy(out + at, kept.data() + integerDigits,
                  static_cast<size_t>(digits - integerDigits));
    } else {
      if (!leadingPoint) out[at++] = '0';
      std::memcpy(out + at, separator, static_cast<size_t>(separatorLength));
      at += separatorLength;
      // Zeros between the point and the first kept digit: "15" with exponent -4 needs 4 - 2 = 2,
      // giving "0.0015".
      for (int64_t i = 0; i < -exponent - digits; ++i) out[at++] = '0';
      std::memcpy(out + at, kept.data(), static_cast<size_t>(digits));
    }
  }
  return 1;
}

int32_t vhisdckw(const CountedText* keyword) {
  if (keyword == nullptr) vhinterr("vhisdckw", 1);
  struct Component {
    const char* keyword;
    int32_t mask;
  };
  // The wider keywords are unions of bits: DATE 15 is 1 + 2 + 4 + 8, and TIME 240 is HOUR 48 +
  // MINUTE 64 + SECOND 128.
  static const Component kComponents[] = {
      {"DAY", 1},      {"MONTH", 4},     {"YEAR", 8},     {"DATE", 15},
      {"HOUR", 48},    {"MINUTE", 64},   {"SECOND", 128}, {"TIME", 240},
  };
  for (const Component& component : kComponents) {
    if (sameWord(keyword, component.keyword)) return component.mask;
  }
  return 0;
}

CallerSourcePart* vhrcs_caller_part(const InputEntry* entry) {
  if (entry == nullptr) vhinterr("vhrcs_caller_part", 1);
  // The kind must be tested before the cast, because it alone tells what the source part points
  // to.
  if (entry->sourceKind != kCallerSource) return nullptr;
  return static_cast<CallerSourcePart*>(entry->sourcePart);
}

int vh_has_several_bits(int64_t word) {
  if (word <= 0) return 0;
  // Subtracting 1 and masking clears the lowest set bit, so a remainder means a second bit: 48 &
  // 47 is 32, but 64 & 63 is 0.
  return (word & (word - 1)) != 0 ? 1 : 0;
}
