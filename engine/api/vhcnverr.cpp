// Data-conversion errors of field evaluation. The action table is searched in order; an error
// of a named field is reported once, under the field's name, in place of the converter's text.
#include "engine/api/vhcnverr.h"

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/fields/FieldEvaluationContext.h"
#include "engine/fields/vhcnvact.h"

namespace {

using ConversionAction = int (*)(ConversionErrorContext*);

struct ActionEntry {
  int number;
  ConversionAction action;
};

constexpr ActionEntry kActions[] = {
    {410, vhcnvact_interpretation_error}, {83, vhcnvact_interpretation_error},
    {74, vhcnvact_numeric_overflow},      {82, vhcnvact_numeric_overflow},
    {73, vhcnvact_numeric_overflow},      {72, vhcnvact_numeric_overflow},
    {561, vhcnvact_numeric_overflow},     {2709, vhcnvact_numeric_overflow},
    {1024, vhcnvact_numeric_overflow},    {2720, vhcnvact_special_value},
};

constexpr int kFieldEvaluationError = 2559;  // error occurred while evaluating ... field
constexpr int kFieldSpecialValue = 2781;     // special value INF, -INF, or NaN ... field
constexpr int kFieldOverflow = 1902;         // overflow occurred while evaluating ... field

}  // namespace

ConversionErrorContext* vhcnverr_new_context() {
  auto* context = static_cast<ConversionErrorContext*>(vhgtmef(sizeof(ConversionErrorContext)));
  std::memset(context, 0, sizeof *context);
  return context;
}

int vhcnverr_dispatch(ConversionErrorContext* context) {
  if (context->pending == nullptr) return 0;
  for (const ActionEntry& entry : kActions)
    if (entry.number == context->pending->number) return entry.action(context);
  return 0;
}

int vhcnverr_field_evaluation_error(ConversionErrorContext* context) {
  const FieldEvaluationContext* field = context->evaluation;
  if (field == nullptr || field->fieldName == nullptr || field->fieldNameLength <= 0 ||
      field->raiseErrors != 0 || context->pending == nullptr)
    return vhcnverr_dispatch(context);
  const int pendingNumber = context->pending->number;
  const int severity = context->pending->severity;
  vhmsg_discard_pending();
  context->pending = nullptr;
  int number = kFieldOverflow;
  if (pendingNumber == 83 || pendingNumber == 410) number = kFieldEvaluationError;
  if (pendingNumber == 2720) number = kFieldSpecialValue;
  vhperr(number, severity, nullptr, 1, kInsertText, field->fieldName, field->fieldNameLength);
  return 1;
}
