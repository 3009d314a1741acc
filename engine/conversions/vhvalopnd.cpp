// Engine-made value operands; see vhvalopnd.h.
#include "engine/conversions/vhvalopnd.h"

#include <cstring>
#include <utility>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/conversions/vhpackmul.h"

namespace {

// Builds value operands and conditions, and multiplies a digit string by way of packed decimal.
// The builders share one helper that clears a ValueSpec and sets its kind, node and flags: kind 0
// carries a field reference, 1 a constant, 2 an arithmetic node. A field pair is two direct
// references joined under one such node. The digit scaling packs both factors into 16 bytes each,
// multiplies them and unpacks the product half-byte by half-byte.
ValueSpec* newValue(int32_t kind, void* node, int32_t flags) {
  auto* value = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
  std::memset(value, 0, sizeof(ValueSpec));
  value->valueKind = kind;
  value->valueFlags = flags;
  value->node = node;
  return value;
}

ValueSpec* reference(FieldDefinition* field, const TextPosition* position, int32_t kind,
                     int32_t flags) {
  if (field == nullptr) vhinterr("vhgvnfds", 1);
  ValueNode* node = nullptr;
  vh_new_value_node(&node);
  node->target = field;
  node->referenceKind = kind;
  if (position != nullptr) node->nameLocation = *position;
  return newValue(0, node, flags);
}

// Packs digits (most significant first) right-aligned into a packed decimal of length bytes.
void pack(const char* digits, int32_t count, unsigned char* out, int32_t length) {
  std::memset(out, 0, static_cast<size_t>(length));
  // The last half-byte is the plus sign C, so length bytes have room for 2 * length - 1 digits.
  out[length - 1] = 0x0C;
  for (int32_t k = 0; k < count; ++k) {
    // The last digit lands just left of the sign: with length 16, k = 0 gives half 30, the high
    // half of byte 15, and k = 1 gives 29, the low half of byte 14.
    const int32_t half = 2 * length - 2 - k;  // half-byte from the left
    const auto d = static_cast<unsigned char>(digits[count - 1 - k] - '0');
    out[half / 2] |= static_cast<unsigned char>(half % 2 == 0 ? d << 4 : d);
  }
}

}  // namespace

ValueSpec* vhgvnfds(FieldDefinition* field, const TextPosition* position) {
  return reference(field, position, 2, 0);
}

ValueSpec* vh_make_field_value(FieldDefinition* field, const TextPosition* position,
                               int32_t flags) {
  return reference(field, position, 0, flags);
}

ConditionNode* vh_make_int_condition(int32_t value) {
  ConditionOperand* constant = nullptr;
  vh_new_condition_operand(&constant);
  constant->constantKind = 3;
  constant->repeatCount = 1;
  // Going through uint32_t keeps a negative value from being sign-extended into a wider word: -1
  // is stored as 0xFFFFFFFF.
  constant->valueWords[0] = static_cast<uintptr_t>(static_cast<uint32_t>(value));
  ConditionNode* node = nullptr;
  vh_new_condition_node(&node);
  node->nodeKind = 1;
  node->left = newValue(1, constant, 0);
  return node;
}

ValueSpec* vh_make_field_pair_value(int32_t operation, FieldDefinition* first,
                                    const TextPosition* firstPosition, FieldDefinition* second,
                                    const TextPosition* secondPosition) {
  auto* node = static_cast<ArithmeticNode*>(vhgtmps(sizeof(ArithmeticNode)));
  node->nodeArity = 0;
  node->op = operation;
  node->left = vh_make_field_value(first, firstPosition, 0);
  node->right = vh_make_field_value(second, secondPosition, 0);
  return newValue(2, node, 0);
}

int vh_decimal_scale_up(const char* digits, int32_t length, int64_t factor, char* out,
                        int32_t* outLength) {
  *outLength = 0;
  int32_t start = 0;
  while (start < length && digits[start] == '0') ++start;
  const int32_t count = length - start;
  // Sixteen packed bytes hold 31 digits and the sign; only digits left after the leading zeros
  // count. *outLength stays 0 on failure.
  if (count >= 32 || factor < 0) return 0;
  for (int32_t i = start; i < length; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return 0;
  }
  char factorDigits[24];
  int32_t factorCount = 0;
  // Digits come out lowest first, hence the reversal below; a factor of 0 yields none and packs as
  // zero.
  for (int64_t f = factor; f > 0; f /= 10) factorDigits[factorCount++] = static_cast<char>('0' + f % 10);
  for (int32_t i = 0; i < factorCount / 2; ++i) {
    std::swap(factorDigits[i], factorDigits[factorCount - 1 - i]);
  }
  unsigned char a[16];
  unsigned char b[16];
  unsigned char product[32];
  pack(digits + start, count, a, 16);
  pack(factorDigits, factorCount, b, 16);
  if (vh_packed_multiply(a, 16, b, 16, product, 32) == 0) return 0;
  int32_t n = 0;
  // Half-byte 63 holds the product's sign, so the scan stops at 62.
  for (int32_t half = 0; half < 63; ++half) {
    const int d = half % 2 == 0 ? product[half / 2] >> 4 : product[half / 2] & 0x0F;
    if (n == 0 && d == 0) continue;
    out[n++] = static_cast<char>('0' + d);
  }
  if (n == 0) out[n++] = '0';
  *outLength = n;
  return 1;
}
