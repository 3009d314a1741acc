// Checks that a task does not mix caller-supplied records with other sources or targets.
#pragma once

struct InputList;
struct OutputList;

// 1 when a source of the given type (0 or one type bit) may join the list; otherwise, when
// reporting, message 254 at severity 32, and 0.
int vhvmixip(int kind, const InputList* inputs, int report);

// 1 when a target of the given type may join the list; otherwise, when reporting, message 265 at
// severity 32, and 0.
int vhvmixop(int kind, const OutputList* outputs, int report);
