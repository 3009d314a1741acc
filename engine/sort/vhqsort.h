// Comparison sort kernels: sort a run of key address entries in place by comparing keys, one
// kernel per key class. All four share one quicksort skeleton (explicit stack of 32 ranges, median
// of three, bounded insertion sort for ordered and small ranges) and differ only in the comparison
// of two keys, which is inlined into each kernel. The plain-byte kernel sorts runs of up to 2,048
// entries (a distribution bucket's size) as entries that carry the first eight bytes of their
// first part as one number, so that most of its comparisons read no record; a distribution that
// carried those numbers beside its entries hands them over, and the records are not read for them.
//
// The class comparisons are inline functions here so that the distribution sort's insertion sorts
// and the kernels share one definition of each rule. Each answers negative when key a orders
// first, 0 when equal, positive otherwise. The kernels are not stable; a stable order comes from
// the hidden parts the key set-up appends.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/sort/vhkeycmp.h"

// Class 2: every part (hidden parts included) as unsigned bytes at its offset for its length.
inline int vh_cmp_fixed_bytes(const unsigned char* a, const unsigned char* b,
                              const KeyCompareContext* context) {
  return vh_compare_byte_parts(a, b, context->keys->parts, 0, context->keys->partCount);
}

// Where a variable part's data lies, from its 16-bit header at the part's offset.
struct VhVarValue {
  const unsigned char* data;
  int32_t length;
};

inline VhVarValue vh_var16_value(const unsigned char* key, const KeyPart* part,
                                 const KeyCompareContext* context) {
  uint16_t header[2];
  std::memcpy(header, key + part->offset, sizeof header);
  return {key - (context->lengthPrefixDistance - context->lengthAdjustment) + header[0],
          static_cast<int32_t>(header[1])};
}

// The single hidden part of classes 3-5: ascending unsigned bytes whatever its descending flag.
inline int vh_cmp_hidden_part(const unsigned char* a, const unsigned char* b,
                              const KeyDescList* keys) {
  if (keys->hiddenPartCount != 1) return 0;
  const KeyPart* part = &keys->parts[keys->partCount - 1];
  if (part->byAddress != 0) return vh_key_address_compare(a, b);
  return vh_key_bytes_compare(a + part->offset, b + part->offset,
                              static_cast<size_t>(part->length));
}

// The parts that classes 3-5 compare by their own rule: all but a single hidden part.
inline int32_t vh_considered_part_count(const KeyDescList* keys) {
  return keys->partCount - (keys->hiddenPartCount == 1 ? 1 : 0);
}

// Class 3: every considered part is variable through its 16-bit header; bytes over the common
// length when the lengths agree, else over the shorter masked by the part length (-1 for kind 21,
// 0 for kind 24), then the shorter value first. Then the single hidden part.
inline int vh_cmp_var_bytes(const unsigned char* a, const unsigned char* b,
                            const KeyCompareContext* context) {
  const KeyDescList* keys = context->keys;
  const KeyPart* part = keys->parts;
  const KeyPart* end = part + vh_considered_part_count(keys);
  for (; part < end; ++part) {
    VhVarValue x = vh_var16_value(a, part, context);
    VhVarValue y = vh_var16_value(b, part, context);
    int32_t n = x.length == y.length ? x.length
                                     : ((x.length < y.length ? x.length : y.length) & part->length);
    int r = vh_key_bytes_compare(x.data, y.data, static_cast<size_t>(n));
    if (r == 0) r = x.length - y.length;
    if (r != 0) return part->descending != 0 ? -r : r;
  }
  return vh_cmp_hidden_part(a, b, keys);
}

// Classes 4 and 5: as class 3 (kinds 0 and 26 are fixed parts at their offset for their length),
// every byte first replaced by its value in the part's 256-byte collating table (parameter slot).
inline int vh_cmp_translated(const unsigned char* a, const unsigned char* b,
                             const KeyCompareContext* context) {
  const KeyDescList* keys = context->keys;
  const KeyPart* part = keys->parts;
  const KeyPart* end = part + vh_considered_part_count(keys);
  for (; part < end; ++part) {
    const unsigned char* table = static_cast<const unsigned char*>(part->parameter);
    VhVarValue x;
    VhVarValue y;
    int32_t n;
    if (part->kind == kKeyBytes || part->kind == kKeyRoutineFixed) {
      x = {a + part->offset, part->length};
      y = {b + part->offset, part->length};
      n = part->length;
    } else {
      x = vh_var16_value(a, part, context);
      y = vh_var16_value(b, part, context);
      n = x.length == y.length ? x.length
                               : ((x.length < y.length ? x.length : y.length) & part->length);
    }
    int r = 0;
    for (int32_t k = 0; k < n; ++k) {
      r = static_cast<int>(table[x.data[k]]) - static_cast<int>(table[y.data[k]]);
      if (r != 0) break;
    }
    if (r == 0) r = x.length - y.length;
    if (r != 0) return part->descending != 0 ? -r : r;
  }
  return vh_cmp_hidden_part(a, b, keys);
}

// Class 1: every part (hidden parts included) by its kind and null indicator, with the rules of
// vh_compare_records_by_keys. A routine answer other than -1, 0 or 1 raises message 70.
inline int vh_cmp_general(const unsigned char* a, const unsigned char* b,
                          const KeyCompareContext* context) {
  return vh_compare_key_parts(a, b, context, context->keys->partCount);
}

// The first eight bytes of a plain-byte part as one number that orders as the bytes do:
// big-endian, zero past a shorter part, inverted over the part's bytes for a descending part.
struct KeyPrefixRule {
  int32_t length;  // of the part
  uint64_t flip;

  KeyPrefixRule(int32_t partLength, bool descending)
      : length(partLength),
        flip(!descending     ? 0
             : partLength >= 8 ? ~uint64_t{0}
                               : ~(~uint64_t{0} >> (8 * (partLength > 0 ? partLength : 0)))) {}

  // The number of the part whose bytes start at data.
  uint64_t of(const unsigned char* data) const {
    uint64_t v = 0;
    if (length >= 8) {
      std::memcpy(&v, data, 8);
      if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
      return v ^ flip;
    }
    // Byte by byte: the part may end the record.
    for (int32_t k = 0; k < length; ++k) v |= static_cast<uint64_t>(data[k]) << (56 - 8 * k);
    return v ^ flip;
  }
};

// The kernels: sort entries[0..count) in place by the class's comparison. Classes 4 and 5 share
// vh_qsort_translated. They allocate nothing and may be given a key list whose first part is
// narrowed by the distribution sort; they compare it as they find it.
void vh_qsort_fixed_bytes(KeyAddress* entries, int32_t count, KeyCompareContext* context);
// As vh_qsort_fixed_bytes, with each entry's number of the first part (KeyPrefixRule) already
// had in prefixes[0..count), read beside its entry instead of from the record: a distribution
// that read the keys in their order carries them, so that the kernel reads no record but for
// equal numbers.
void vh_qsort_fixed_bytes_carried(KeyAddress* entries, const uint64_t* prefixes, int32_t count,
                                  KeyCompareContext* context);
void vh_qsort_var_bytes(KeyAddress* entries, int32_t count, KeyCompareContext* context);
void vh_qsort_translated(KeyAddress* entries, int32_t count, KeyCompareContext* context);
void vh_qsort_general(KeyAddress* entries, int32_t count, KeyCompareContext* context);
