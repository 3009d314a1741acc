// The answer of every field, value and condition check: the attributes of the checked value.
#pragma once

#include <cstdint>

struct ConstantAttributes {
  int32_t constantKind;  // 6 packed, 8 integer, 11 double, 12 none, 15 date and time, 16 text
  union {
    const void* pointer;
    int32_t integer;
    double real;
  };
  int32_t textLength;
  int32_t constantDigits;
  int32_t constantDecimals;  // -1 unknown
  int32_t sign;              // 1, or -1 for a negative value
};

struct ValueAttributes {
  uint32_t valid;
  int32_t position;
  uint32_t bitOffset;
  uint32_t dataType;
  void* format;
  int32_t length;
  int32_t declaredLength;
  int32_t isBitField;
  int32_t digits;
  int32_t decimals;
  uint32_t hasProcessingFormat;
  uint32_t processingType;
  uint32_t processingLength;
  uint32_t nullable;
  uint32_t occurrence;       // 1 one value, 2 positional of length 0, 3 repeated, 4 open-ended
  int32_t occurrenceCount;
  uint32_t layoutAttribute;
  uint32_t collationKind;
  void* alternateSequence;
  ConstantAttributes constant;
  uint32_t isConstant;
  int32_t nullIndication;
  int32_t nullIndicationWord;
  int64_t nullIndicationInner;
  void* replacement;
  uint32_t encoding;
  uint32_t usage;
  // Marks that travel from a function's arguments to its result (16: the value went through
  // Encode; 256: it reads user-defined values).
  uint32_t flagWord;
};
