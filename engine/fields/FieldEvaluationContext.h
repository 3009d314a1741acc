// What a conversion-error handler learns of the field whose value was being evaluated.
#pragma once

#include <cstdint>

struct FieldEvaluationContext {
  const char* fieldName;  // null or empty for an unnamed value
  std::int32_t fieldNameLength;
  std::int32_t raiseErrors;  // 1: the conversion actions decide, not the field's own report
};
