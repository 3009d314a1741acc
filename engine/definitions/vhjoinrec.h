// Allocators of the join records the join statements build.
#pragma once

struct JoinField;
struct UnpairedSide;

// A cleared join field (permanent area) whose reference is a name still to resolve (kind 2).
void vh_new_join_field(JoinField** out);

// A cleared unpaired-side node (permanent area).
void vh_new_unpaired_side(UnpairedSide** out);
