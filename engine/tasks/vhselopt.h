// The output selection chain: when every output selects its records by comparing one and the
// same field with constants, the outputs' selections become one chain in which the record's
// field meets the constants in ascending order and the first range it falls into names the
// output, instead of every output testing every record.
//
// An output's selection is a conditional value (kDescConditional): slot 0 its condition (a
// comparison leaf, or the AND of two), slot 1 the value taken when it holds, slot 2 the value
// otherwise (the engine's default selection). When the chain is built, each comparison carries
// its output's number in the upper 16 bits of its flags and each selection's other value leads
// to the next output's selection.
#pragma once

#include <cstdint>

struct RecLevelProcInfo;
struct RecordProcessingControl;
struct ComparisonNode;

// Operator places among equal constants: upper bounds negative, a single point 0, lower bounds
// positive. Another operator keeps the outputs out of a chain (returns 3).
int vh_selection_operator_place(uint32_t op, int32_t* place);

// The number of outputs (of count) whose selections can join a chain: each selection's
// condition is one comparison (operator 1 only here) or the AND of two (operators 5-8), of the
// same field with a constant. 0 when any output with a selection does not qualify.
int vh_selection_count(RecLevelProcInfo** outputs, int32_t count);

// Builds the chain over the outputs (in order) and sets control->selection to the first
// qualifying output's selection; leaves it null when no chain can be built: an output has a
// pre-output hook (anyOutputHook), fewer than two outputs qualify, the routines differ, or the
// ranges overlap. An output code other than fixed, stream or variable is an internal error.
void vhselopt(RecLevelProcInfo** outputs, int32_t count, int32_t anyOutputHook,
              RecordProcessingControl* control);

// Gives every output whose record selection is one include group (its condition, and possibly
// an output record count) a selection of that shape in its format, and builds the chain over
// them with vhselopt. An output with other groups (an omit, several groups, a catch-all) keeps
// the outputs out of a chain. Members remember their number in the chain.
void vh_install_output_selection_chain(RecordProcessingControl* control);

// Routes a batch of stored records through the control's chain: each record's output is the
// first member whose condition it meets (0: none). The members' next vh_output_select of this
// very batch takes the decision instead of testing its own condition, so each record meets the
// conditions once for all outputs. No work without a chain. sources: the number of the source
// each record came from where the records do not carry it (a copy's, a merge's), else none.
void vh_route_output_batch(const RecordProcessingControl* control, char* const* records,
                           int32_t count, const uint16_t* sources = nullptr);
