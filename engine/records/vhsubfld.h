// Subscripted references to the fields of structured record layouts. A field inside one or more
// repeated groups (arrays), or repeated itself, is named with one subscript for each repeated
// level, the outermost first ("g[2].f[3]" or "f[2, 3]"); the reference resolves to a field of
// its own that lies where the chosen occurrence lies. A repeated field referenced without its
// own subscript stands for the whole array.
#pragma once

#include <cstdint>

struct FieldDefinition;

// Message numbers of the resolution; the caller reports them with the reference's text.
constexpr int32_t kMsgTooManySubscripts = 466;  // SUBOF
constexpr int32_t kMsgSubscriptTooLarge = 471;  // IDXER
constexpr int32_t kMsgTooFewSubscripts = 473;   // ISCRP

// Resolves a reference to a layout field (position part of sub-kind 0 bit, 1 positional or 2
// delimited) with `count` subscripts, the outermost first (a subscript of 0 is not given). The
// levels are the field's enclosing groups (layout.parent) and the field, outermost first; each
// level repeated more than once takes the next subscript. A level without one: on the field
// itself the whole array, on a group 473; a subscript above the level's occurrences 471;
// subscripts left after the field 466. On an error the result is null and *status the message
// number. Otherwise *status is 0 and the result is a new field (invocation memory) whose
// position part places the chosen occurrence (or the whole array) as one field that does not
// repeat: positional, start + (i - 1) x (length + gap) at each level; delimited, the field
// number + (i - 1) x the fields per occurrence; bit fields, the bit position + (i - 1) x the bits
// per occurrence, carried into bytes. A field without a repeated level and without subscripts
// is answered itself.
FieldDefinition* vh_resolve_subscripted_field(FieldDefinition* field, const int32_t* subscripts,
                                              int32_t count, int32_t* status);
