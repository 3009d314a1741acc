// Data-conversion errors of field evaluation: the context a converter hands over, the dispatch
// to the conversion actions by message number, and the handler that names the failing field.
#pragma once

#include <cstdint>

struct FieldEvaluationContext;
struct MessageRecord;

struct ConversionErrorContext {
  void* caller;                        // the caller's own word
  FieldEvaluationContext* evaluation;  // the failing field
  MessageRecord* pending;              // the conversion error, still pending
  void* spare;
};

// A zeroed context from the general area.
ConversionErrorContext* vhcnverr_new_context();

// Runs the action for the pending message's number and answers it; 0 for a number without one.
int vhcnverr_dispatch(ConversionErrorContext* context);

// For a named field whose evaluation does not raise errors itself: discards the pending messages
// and issues 2559, 2781 or 1902 with the pending severity and the field's name, answering 1.
// Otherwise the dispatch decides.
int vhcnverr_field_evaluation_error(ConversionErrorContext* context);
