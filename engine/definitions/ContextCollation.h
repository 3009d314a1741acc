// Collations of a record side: how character values of one (collating sequence, sequence
// number) pair compare. Each pair is made once per ProcessingContext and kept in it, so fields
// of the side that name the same sequence share one record.
#pragma once

#include <cstdint>

struct ProcessingContext;
struct CollationTable;

struct ContextCollation {
  const void* sequence;          // the collating-sequence descriptor named, or none
  int32_t number;                // the standard sequence number named, 0 none
  int32_t tableBased;            // 1: values compare through the weight table
  const uint8_t* table;          // weights per character, none for plain byte order
  int32_t width;                 // bytes of weight per input byte, 0 without a table
  int32_t localeFlag;            // 1: values compare by the LC_COLLATE locale
  int32_t standardNumber;        // the standard sequence the pair resolved to, 0 none
  // A transform whose weights do not replace each byte by one weight where it lies (two-byte
  // weights, ignored characters, the multinational levels); `table` is then none and `width`
  // the transform's bytes of weight per input byte. With localeFlag it is the locale's order
  // changed by the task (folding, ignored characters): the weighed value is collated.
  const CollationTable* weights;
  // The caller's own compare routine (a varn_compare_routine) of a sequence it defined.
  void* callerRoutine;
  ContextCollation* next;
};

// The context's collation of the pair, made on first use: a locale descriptor is first resolved
// to the class of the LC_COLLATE locale; a standard sequence gets its weight tables.
ContextCollation* vh_context_collation(ProcessingContext* context, void* sequence,
                                       int32_t number);
