// Condition checks before a run; see vhckboo.h.
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhcmbtyp.h"
#include "engine/conversions/vhconvdf.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/definitions/vhvalchk.h"
#include "engine/language/vhrsymbl.h"
#include "engine/fields/FieldResolution.h"
#include "engine/conversions/vhopcls.h"

namespace {

constexpr int kMsgNotBoolean = 2700;   // EXPNVIC
constexpr int kMsgContains = 355;      // CTIV
constexpr int kMsgMatchRight = 921;    // RIGHTOPRE
constexpr int kMsgMatchLeft = 922;     // LEFTOPINV
constexpr int kMsgMatchByCharacter = 2503;
constexpr int kMsgIncompatible = 289;  // CMIC
constexpr int kMsgSequences = 321;     // SQIC
constexpr int kMsgPageNumber = 678;
constexpr int kMsgRecordNumber = 967;

constexpr int kContains = 9, kNotContains = 10, kMatches = 11, kNotMatches = 12;
constexpr int kFormValue = 0, kFormUnchecked = 1, kFormSource = 2, kFormRegex = 3;

constexpr int kEncodingUtf16 = 1;
constexpr int kEncodingLocale = 7;

// The UTF forms (encoding ids 0-6).
bool isUnicode(int encoding) { return encoding >= 0 && encoding <= 6; }

// One side in a UTF form, the other in the locale's charset.
bool unicodeAgainstLocale(uint32_t a, uint32_t b) {
  // Encodings 1 and 7 give true in either order. Two Unicode forms, or two locale values, give
  // false.
  return (isUnicode(static_cast<int>(a)) && b == kEncodingLocale) ||
         (isUnicode(static_cast<int>(b)) && a == kEncodingLocale);
}

// Types above 22 are given class 4 directly, without asking vhdtclas about them.
int classOf(uint32_t type) { return type <= 22 ? vhdtclas(static_cast<int32_t>(type)) : 4; }

// Copies the processing format found by the check onto the condition node, where it outlives the
// local attributes.
void takeFormat(OperandProcessingFormat* format, const ValueAttributes& value) {
  format->set = value.hasProcessingFormat;
  format->type = value.processingType;
  format->length = value.processingLength;
  format->nullable = value.nullable;
}

// A figurative constant operand becomes a text constant of the other operand's length.
void expandFigurative(ValueSpec* operand, int32_t length) {
  // Only a constant (value kind 1) that is still figurative (constant kind 0) is changed. The kind
  // becomes 1 below, so a second call leaves the finished text alone.
  if (operand->valueKind != 1) return;
  auto* constant = static_cast<ConditionOperand*>(operand->node);
  if (constant->constantKind != 0) return;
  const auto* pattern = reinterpret_cast<const char*>(constant->valueWords[0]);
  auto patternLength = static_cast<int32_t>(constant->valueWords[1]);
  char single = static_cast<char>(constant->valueWords[2]);
  // Without a usable pattern the single character in the third word is repeated instead.
  if (pattern == nullptr || patternLength <= 0) {
    pattern = &single;
    patternLength = 1;
  }
  // When the other operand's length is unknown or zero, the pattern is written once.
  const int32_t total = length > 0 ? length : patternLength;
  auto* text = static_cast<char*>(vhgtmps(total + 1));
  // The pattern is repeated and cut at the end: "AB" stretched to length 5 becomes "ABABA".
  for (int32_t i = 0; i < total; ++i) text[i] = pattern[i % patternLength];
  constant->constantKind = 1;
  constant->repeatCount = 1;
  constant->valueWords[0] = reinterpret_cast<uintptr_t>(text);
  constant->valueWords[1] = static_cast<uintptr_t>(total);
  constant->valueWords[2] = 9;
}

// The answer packs two facts: bit 1 means a circular definition was met, bit 2 that the comparison
// is invalid. vhckboo takes them apart again.
int checkComparison(ConditionNode* node, FieldResolutionContext* context,
                    ReferenceSet* references) {
  ValueAttributes left{};
  ValueAttributes right{};
  vh_init_field_attributes(&left);
  vh_init_field_attributes(&right);
  auto* leftSpec = static_cast<ValueSpec*>(node->left);
  ValueSpec* rightSpec = node->rightValue;
  int leftIsValue = 0, rightIsValue = 0;
  // Both operands are checked before either verdict is looked at, so faults on both sides are
  // reported in one pass.
  int circular = vhckcmpv(leftSpec, &node->comparisonLocation, context, references, &leftIsValue,
                          &left);
  circular |= vhckcmpv(rightSpec, &node->comparisonLocation, context, references, &rightIsValue,
                       &right);
  if (left.valid != 1 || right.valid != 1) return circular | 2;
  node->usage = left.usage | right.usage;
  bool valid = true;
  const TextPosition* at = &node->comparisonLocation;
  // Set when the left operand has the value form. Other forms skip the comparator rules and the
  // expansion of figurative constants.
  if (leftIsValue != 0) {
    switch (node->comparator) {
      case kContains:
      case kNotContains:
        if (left.dataType != 0 || right.dataType != 0) {
          vhck_report(kMsgContains, 32, at);
          valid = false;
        } else if (unicodeAgainstLocale(left.encoding, right.encoding) &&
                   vhck_conversion_available(kEncodingLocale, kEncodingUtf16, at) == 0) {
          valid = false;
        } else if (left.length > 0 && left.length < right.length) {
          // A value of known length cannot contain a longer text: 3 characters against 5 is
          // refused. A left length of 0 skips this test.
          vhck_report(kMsgContains, 32, at);
          valid = false;
        }
        break;
      case kMatches:
      case kNotMatches: {
        // The right side of a match has to be a regular expression, and it is tested first because
        // the node is read as one below.
        if (rightSpec->valueFlags != kFormRegex) {
          vhck_report(kMsgMatchRight, 32, at);
          valid = false;
          break;
        }
        const int leftClass = classOf(left.dataType);
        if (leftClass == kTypeClassBit || leftClass == kTypeClassLargeObject) {
          vhck_report(kMsgMatchLeft, 32, at);
          valid = false;
          break;
        }
        auto* expression = static_cast<RegexOperand*>(rightSpec->node);
        // Any option set asks for matching by character, which needs a left value of the character
        // class as well as a conversion of its encoding to UTF-16.
        if (expression->options != 0 && leftClass != kTypeClassCharacter) {
          vhck_report(kMsgMatchByCharacter, 32, at);
          valid = false;
        } else if (expression->options != 0 &&
                   vhck_conversion_available(static_cast<int>(left.encoding), kEncodingUtf16,
                                             at) == 0) {
          // Matching by character reads the value as UTF-16.
          valid = false;
        }
        break;
      }
      default:
        if (vh_types_comparable(static_cast<int32_t>(left.dataType), left.format,
                                static_cast<int32_t>(right.dataType), right.format) == 0 ||
            (left.dataType == 21 && right.dataType == 21)) {
          // Two operands of type 21 are refused here even when vh_types_comparable would accept
          // the pair.
          vhck_report(kMsgIncompatible, 32, at);
          valid = false;
          break;
        }
        // A conflict needs a collating sequence on both sides. When only one side has one, or both
        // have the same, the comparison passes.
        if ((left.collationKind != 0 || left.alternateSequence != nullptr) &&
            (right.collationKind != 0 || right.alternateSequence != nullptr) &&
            (left.collationKind != right.collationKind ||
             left.alternateSequence != right.alternateSequence)) {
          vhck_report(kMsgSequences, 32, at);
          valid = false;
          break;
        }
        if (left.dataType == 0 && right.dataType == 0) {
          // The right value is read in the left's encoding when that is Unicode, else the left
          // value in the right's.
          const int l = static_cast<int>(left.encoding);
          const int r = static_cast<int>(right.encoding);
          // The arguments are the encoding to convert from and the one to convert to. Left 1 with
          // right 7 asks for 7 to 1, and left 7 with right 1 also asks for 7 to 1, as the left
          // value is then the one converted.
          const bool available = isUnicode(l) ? vhck_conversion_available(r, l, at) != 0
                                              : vhck_conversion_available(l, r, at) != 0;
          if (!available) valid = false;
        }
        break;
    }
    if (valid) {
      // Expanding rewrites the constant for good, so it waits until the comparison is accepted.
      // Both lengths come from attributes gathered earlier, so the first expansion does not affect
      // the second.
      expandFigurative(leftSpec, right.length);
      expandFigurative(rightSpec, left.length);
    }
  }
  if (!valid) return circular | 2;
  // Replacements found while checking go into the node only when the whole comparison is valid. A
  // rejected one keeps its original operands.
  if (left.replacement != nullptr) node->left = left.replacement;
  if (right.replacement != nullptr) node->rightValue = static_cast<ValueSpec*>(right.replacement);
  takeFormat(&node->leftFormat, left);
  takeFormat(&node->rightFormat, right);
  return circular;
}

}  // namespace

// The return value tells whether the condition is circular, and the verdict whether it is usable.
// The verdict starts at 0, so each early return below leaves the condition invalid.
int vhckboo(ConditionNode* node, void* reference, const char* conditionName,
            int32_t conditionNameLength, FieldResolutionContext* context,
            ReferenceSet* references, int* verdict) {
  *verdict = 0;
  switch (node->nodeKind) {
    case 1: {
      ValueAttributes value{};
      vh_init_field_attributes(&value);
      int isValue = 0;
      auto* operand = static_cast<ValueSpec*>(node->left);
      const int circular = vhckcmpv(operand, &node->comparisonLocation, context, references,
                                    &isValue, &value);
      if (value.valid != 1) return circular;
      // The value form is the one that sets isValue, so a condition made of another operand form
      // alone is an internal error.
      if (isValue == 0) vhinterr("vhckboo", 175);
      // A single value can stand as a condition if it is of type 20, numeric, or of type 19 with
      // length 1.
      if (value.dataType == 20 || classOf(value.dataType) == kTypeClassNumeric ||
          (value.dataType == 19 && value.length == 1)) {
        node->usage = value.usage;
        takeFormat(&node->leftFormat, value);
        *verdict = 1;
        return circular;
      }
      if (conditionName == nullptr) vhinterr("vhckboo", 183);
      vhck_report_text(kMsgNotBoolean, 32, &node->comparisonLocation, conditionName,
                       conditionNameLength);
      return circular;
    }
    case 5: {
      // Until resolution is 1 the left pointer holds the name, and afterwards the definition
      // itself. The value 3 remembers a failed lookup, so the name is not looked up again.
      if (node->reference.resolution != 1) {
        if (node->reference.resolution == 3) return 0;  // failed before
        NamedCondition* named =
            fieldresolution_resolve_condition(node->left, context, &node->nameLocation);
        if (named == nullptr) {
          node->reference.resolution = 3;
          return 0;
        }
        node->left = named;
        node->reference.resolution = 1;
      }
      auto* named = static_cast<NamedCondition*>(node->left);
      // The set holds the path being followed, with both the reference and its definition on it.
      // If A refers to B and B to A, the walk goes A, B, A and then meets the reference to B a
      // second time, which is reported as circular.
      if (vh_reference_set_add(references, node) != 0) return 1;
      if (vh_reference_set_add(references, named) != 0) {
        // Takes off the reference added just before, so the caller finds the path as it left it.
        vh_reference_set_pop(references);
        return 1;
      }
      const int circular = vhckboo_check_cached(named, context, references);
      // Two pops for the two adds. Because the path is cleared again, using the same named
      // condition twice side by side, as in A and A, does not count as circular.
      vh_reference_set_pop(references);
      vh_reference_set_pop(references);
      *verdict = named->checkState == 1 ? 1 : 0;
      if (named->condition != nullptr) node->usage = named->condition->usage;
      return circular;
    }
    case 2:
    case 3: {
      // Both sides are walked even if the first fails, so each side's faults are reported. Both
      // must be valid for the whole to be.
      int leftVerdict = 0, rightVerdict = 0;
      int circular = vhckboo(static_cast<ConditionNode*>(node->left), reference, conditionName,
                             conditionNameLength, context, references, &leftVerdict);
      circular |= vhckboo(static_cast<ConditionNode*>(node->right), reference, conditionName,
                          conditionNameLength, context, references, &rightVerdict);
      // Read after the recursive calls, because they are what fills in the usage of the two
      // branches.
      node->usage = static_cast<ConditionNode*>(node->left)->usage |
                    static_cast<ConditionNode*>(node->right)->usage;
      *verdict = leftVerdict == 1 && rightVerdict == 1 ? 1 : 0;
      return circular;
    }
    case 4: {
      // Splits the answer of checkComparison: bit 2 decides the verdict and bit 1 alone goes back
      // as the circular mark.
      const int answer = checkComparison(node, context, references);
      *verdict = (answer & 2) == 0 ? 1 : 0;
      return answer & 1;
    }
    default:
      vhinterr("vhckboo", 1);
  }
}

int vhckboo_check_cached(NamedCondition* condition, FieldResolutionContext* context,
                         ReferenceSet* references) {
  // A stored verdict ends the call with 0, even for a condition found circular earlier, so the
  // circle is signalled by the check that discovers it. Callers read checkState for the verdict.
  if (condition->checkState != 0) return 0;
  int verdict = 0;
  const int circular = vhckboo(condition->condition, condition, condition->name,
                               condition->nameLength, context, references, &verdict);
  // A circular condition is stored as invalid even if its own parts were found valid.
  condition->checkState = verdict != 1 || circular != 0 ? 2 : 1;
  return circular;
}

// Checks one operand by its form. The caller prepares the result and sets isValue to 0 beforehand,
// since only the value form writes it.
int vhckcmpv(ValueSpec* operand, const TextPosition* location, FieldResolutionContext* context,
             ReferenceSet* references, int* isValue, ValueAttributes* result) {
  switch (operand->valueFlags) {
    case kFormUnchecked:
      // Accepted as it stands, with the other attributes left as the caller prepared them.
      result->valid = 1;
      return 0;
    case kFormValue: {
      *isValue = 1;
      const int circular = vhvalvl(operand, location, context, references, result);
      // A value that uses the page number cannot be compared. The flag is cleared with the verdict
      // so that it does not spread to the condition's usage. If both flags are set, only this
      // first message is issued.
      if (result->valid == 1 && (result->usage & kUsagePageNumber) != 0) {
        vhck_report(kMsgPageNumber, 32, location);
        result->usage &= ~kUsagePageNumber;
        result->valid = 0;
      } else if (result->valid == 1 && (result->usage & kUsageRecordNumber) != 0) {
        vhck_report(kMsgRecordNumber, 32, location);
        result->usage &= ~kUsageRecordNumber;
        result->valid = 0;
      }
      return circular;
    }
    case kFormSource: {
      // The mark and the usage flag are set before the name is looked up, so they stand even if
      // the lookup fails.
      context->sourceNameMark = 1;
      result->usage |= kUsageSourceName;
      // The operand's node holds the name until resolved; its value kind keeps the state.
      if (operand->valueKind == 1) {
        // Kind 1 means that an earlier check found the name and kind 2 that it did not. Either way
        // the symbol lookup is not repeated.
        result->valid = 1;
      } else if (operand->valueKind == 2) {
        result->valid = 0;
      } else {
        void* definition = nullptr;
        if (vhrsymbl(static_cast<NameReference*>(operand->node), 2, &definition) != 0) {
          // The definition takes the place of the name in the node, so the kind must change with
          // it. Otherwise the next check would read the definition as a name.
          operand->node = definition;
          operand->valueKind = 1;
          result->valid = 1;
        } else {
          operand->valueKind = 2;
          result->valid = 0;
        }
      }
      return 0;
    }
    case kFormRegex:
      // Any answer other than 1 becomes 0, so callers see one value for a faulty expression.
      result->valid = vhckregx(static_cast<RegexOperand*>(operand->node)) == 1 ? 1 : 0;
      return 0;
    default:
      vhinterr("vhckcmpv", 1);
  }
}
