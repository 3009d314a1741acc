// Result attributes of aggregates; see vhdaggfm.h.
#include "engine/conversions/vhdaggfm.h"

#include <algorithm>

#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/conversions/vhcvtyln.h"
#include "engine/conversions/vhopcls.h"
#include "engine/tasks/vhvalset.h"

// Both outputs are set to -1 first, so a null field, another kind or a layout without a position
// part reports no precision.
void vh_field_precision(const FieldDefinition* field, int32_t* digits, int32_t* decimals) {
  *digits = -1;
  *decimals = -1;
  if (field == nullptr) return;
  if (field->kind == 3) {
    *digits = field->value.digits;
    *decimals = field->value.decimals;
  } else if (field->kind == 2 && field->layout.positionPart != nullptr) {
    const PositionPart* part = field->layout.positionPart;
    if (part->subKind == 1) {
      *digits = part->positional.digits;
      *decimals = part->positional.decimals;
    } else if (part->subKind == 2) {
      *digits = part->delimited.digits;
      *decimals = part->delimited.decimals;
    }
  }
}

int32_t vhdgtcnt(int32_t dataType, int32_t length) {
  // Each entry is the digit count of the largest value of that many bytes: signed 2 bytes reach
  // 32767, 5 digits; unsigned 3 bytes reach 16777215, 8 digits.
  static const int32_t kSigned[8] = {3, 5, 7, 10, 12, 15, 17, 19};
  static const int32_t kUnsigned[8] = {3, 5, 8, 10, 13, 15, 17, 20};
  switch (dataType) {
    case 1: case 3: case 5: case 7: case 18:
      if (length <= 0) vhinterr("VHDGTCNT", 1);
      return length;
    case 2: case 4:
      if (length <= 1) vhinterr("VHDGTCNT", 3);
      return length - 1;
    case 6:
      if (length <= 0) vhinterr("VHDGTCNT", 2);
      return 2 * length - 1;
    case 8:
      if (length < 1 || length > 8) vhinterr("VHDGTCNT", 4);
      return kSigned[length - 1];
    case 9:
      if (length < 1 || length > 8) vhinterr("VHDGTCNT", 5);
      return kUnsigned[length - 1];
    default:
      vhinterr("VHDGTCNT", 6);
  }
}

// A length of 0 or less keeps (15, 2), whose text takes 23 characters. Length 20 gives (15, 0), as
// 15 digits, 4 separators and 1 more fit exactly; length 10 gives (7, 0). The loop ends at the
// latest with (0, 0), which needs 1.
void vhdefprc(int32_t length, int32_t* integerDigits, int32_t* fractionDigits) {
  int32_t k = 15;
  int32_t f = 2;
  if (length > 0) {
    while (length < vh_edited_numeric_length(k, f)) {
      if (f > 0) {
        --f;
      } else if (k > 0) {
        --k;
      } else {
        vhinterr("VHDEFPRC", 1);
      }
    }
  }
  *integerDigits = k;
  *fractionDigits = f;
}

// A null mask gives zero for all three counts. The nodes are walked in order, since a kind 9 node
// switches the later counts to the fraction side.
void vh_mask_digit_counts(const MaskHolder* mask, int32_t* integerDigits,
                          int32_t* fractionDigits, int32_t* fixedDigits) {
  *integerDigits = 0;
  *fractionDigits = 0;
  *fixedDigits = 0;
  bool afterPoint = false;
  bool floating = false;
  for (const MaskNode* node = mask != nullptr ? mask->elements : nullptr; node != nullptr;
       node = node->next) {
    switch (node->kind) {
      case 9: afterPoint = true; break;
      case 2: case 3: case 4: case 6: case 8:
        (afterPoint ? *fractionDigits : *integerDigits) += node->count;
        if (node->kind == 2) *fixedDigits += node->count;
        if (node->kind == 6 || node->kind == 8) floating = true;
        break;
      default: break;
    }
  }
  // The position is taken off once, however many floating nodes there are. A floating node of 4
  // followed by the point and 2 digits gives 3 integer and 2 fraction digits.
  if (floating) --*integerDigits;
}

// The result starts as the source's own type and length. A mask, if given, takes precedence over
// the requested type and length; the outcome is then widened according to the function.
void vhdaggfm(int32_t sourceType, int32_t sourceLength, const FieldDefinition* sourceField,
              int32_t function, int32_t requestedType, int32_t requestedLength,
              const MaskHolder* mask, int32_t* outType, int32_t* outLength,
              int32_t* outIntegerDigits) {
  // Counts do not depend on the source, so they leave before its class is examined.
  if (function == 10 || function == 11) {
    *outType = 9;
    *outLength = 4;
    *outIntegerDigits = -1;
    return;
  }
  const int sourceClass = vhopcls(sourceType);
  int32_t k1 = -1;
  int32_t f1 = -1;
  if (sourceClass == kClassEdited) {
    vh_field_precision(sourceField, &k1, &f1);
    // Without stated digits the precision is derived from the text length. A fraction count still
    // negative becomes 0, so that it cannot shorten the sums below.
    if (k1 == -1) vhdefprc(sourceLength, &k1, &f1);
    if (f1 < 0) f1 = 0;
  }
  int32_t type = sourceType;
  int32_t length = sourceLength;
  int32_t digits = -1;
  const bool decimalOrBinary = sourceClass == kClassDecimal || sourceClass == kClassInteger;
  if (mask != nullptr) {
    int32_t mk = 0;
    int32_t mf = 0;
    int32_t fixed = 0;
    vh_mask_digit_counts(mask, &mk, &mf, &fixed);
    if (decimalOrBinary) {
      // Type 2 holds one digit less than its length, hence the + 1. A mask of 7 + 2 digits turns a
      // 2-byte type 8 source (5 digits) into type 2 of length 10, but leaves a 4-byte one (10
      // digits) alone.
      if (vhdgtcnt(sourceType, sourceLength) < mk + mf) {
        type = 2;
        length = mk + mf + 1;
      }
    } else if (sourceClass == kClassFloat) {
      length = vhgmaxln(sourceType);
    } else if (sourceClass == kClassEdited) {
      type = 16;
      // Integer and fraction digits are maximised separately so that neither side loses any:
      // source (7, 2) and mask (5, 4) give 7 digits and length 12.
      digits = std::max(k1, mk);
      length = digits + std::max(f1, mf) + 1;
    } else {
      vhinterr("VHDAGGFM", 1);
    }
  } else if (requestedLength <= 0) {
    if (sourceClass == kClassEdited) {
      type = 16;
      digits = k1;
      length = k1 + f1 + 1;
    } else if (requestedType == 0) {
      type = 0;
      length = 20;
    } else {
      vhinterr("VHDAGGFM", 2);
    }
  } else {
    const int requestedClass = vhopcls(requestedType);
    if (requestedClass == kClassCharacter) {
      type = 0;
      length = requestedType == 0 ? requestedLength : 0;
    } else if (requestedClass == kClassDecimal || requestedClass == kClassInteger) {
      const int32_t d = vhdgtcnt(requestedType, requestedLength);
      if (decimalOrBinary) {
        // Types 1 and 9 are taken as requested, without comparing capacities. For other types the
        // source form stays unless it holds fewer digits than requested.
        if (requestedType == 1 || requestedType == 9) {
          type = requestedType;
          length = requestedLength;
        } else if (vhdgtcnt(sourceType, sourceLength) < d) {
          type = 2;
          length = d + 1;
        }
      } else if (sourceClass == kClassFloat) {
        vhinterr("VHDAGGFM", 6);
      } else if (sourceClass == kClassEdited) {
        type = 16;
        digits = std::max(k1, d);
        length = digits + f1 + 1;
      } else {
        vhinterr("VHDAGGFM", 4);
      }
    } else if (requestedClass == kClassFloat) {
      // Type 11 wins if either side has it.
      type = sourceType == 11 || requestedType == 11 ? 11 : requestedType;
      length = vhgmaxln(type);
    } else if (requestedClass == kClassEdited) {
      if (decimalOrBinary) {
        type = 2;
        // An edited text of n characters holds at most n digits, so type 2 of length n + 1 has
        // room for them.
        length = requestedLength + 1;
      } else if (sourceClass == kClassFloat) {
        length = vhgmaxln(sourceType);
      } else if (sourceClass == kClassEdited) {
        type = 16;
        // With equal lengths the source's own precision is kept; otherwise the requested length
        // determines a default one.
        if (requestedLength == sourceLength) {
          digits = k1;
          length = k1 + f1 + 1;
        } else {
          int32_t k = 0;
          int32_t f = 0;
          vhdefprc(requestedLength, &k, &f);
          digits = k;
          length = k + f + 1;
        }
      } else {
        vhinterr("VHDAGGFM", 5);
      }
    } else {
      vhinterr("VHDAGGFM", 3);
    }
  }

  // Maximum, minimum and average accumulate in wider forms.
  const int resultClass = vhopcls(type);
  if ((function == 4 || function == 5) && resultClass == kClassDecimal) {
    // Type 6 of 4 bytes holds 7 digits and becomes type 2 of length 8. Type 4 already has the
    // capacity of type 2 at the same length.
    length = type == 4 ? length : type == 6 ? 2 * length : length + 1;
    type = type == 1 ? 1 : 2;
  } else if (function == 6) {
    switch (resultClass) {
      case kClassDecimal:
        // These types hold as many digits as their length, so type 2 needs one position more. The
        // 10 added below leave room for the sum: type 3 of length 5 becomes type 2 of length 16.
        if (type == 3 || type == 5 || type == 7 || type == 18) length += 1;
        if (type == 6) length *= 2;
        length += 10;
        if (type != 1) type = 2;
        break;
      case kClassFloat:
        if (type == 10) {
          type = 11;
          length = 8;
        }
        break;
      case kClassInteger:
        length = 8;
        break;
      case kClassEdited:
        // Length and integer digits both grow by 10, each capped at the maximum length of type 16.
        length = std::min(length + 10, vhgmaxln(16));
        digits = std::min(digits + 10, vhgmaxln(16));
        break;
      default:
        vhinterr("VHDAGGFM", 3);
    }
  }
  *outType = type;
  *outLength = length;
  *outIntegerDigits = type == 16 ? digits : -1;
}
