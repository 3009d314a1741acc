// The end of the outputs' reports when the run context is torn down.
#pragma once

// Deletes the report template (and with it the report) of every output of the invocation's
// record-processing control that has one, each once; outputs without a report, and entries the
// set-up never reached, are passed over. Nothing else is freed: the control and its entries go
// with the invocation's memory areas.
void vhrpini_release_reports();
