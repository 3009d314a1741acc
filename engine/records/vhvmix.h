// Checks that a task does not mix caller-supplied records with other sources or targets.
#pragma once

#include <cstdint>

struct InputList;
struct OutputList;

// 1 when a source of the given type (0 or one type bit) may join the list; otherwise, when
// reporting, message 254 at severity 32, and 0.
int vhvmixip(int kind, const InputList* inputs, int report);

// The verdicts of vhvmixip and vhvmixop from the OR of the list's types (vhsrctyp): 1 when a
// source, or a target, of the kind may join a list of those types, else 0 (nothing reported).
int vh_source_mix_passes(int kind, int types);
int vh_target_mix_passes(int kind, int types);

// 1 when a target of the given type may join the list; otherwise, when reporting, message 265 at
// severity 32, and 0.
int vhvmixop(int kind, const OutputList* outputs, int report);

// Sign characters of the numeric conversions: 1 with *sign '+' or '-' when c is a sign, else 0
// with *sign = c.
int vhsign_class(char c, char* sign);

// 1 when every digit is '0'-'9' and *sign is ' ', '+' or '-' (a blank sign becomes '+'); else 0.
int vhsigned_digits_valid(char* sign, const char* digits, int32_t length);
