// The resolvers of field references that report items use: the base field a reference names,
// and the value field of a date component written after a base field ("D.YEAR").
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CountedText.h"

struct FieldDefinition;
struct FieldResolutionContext;
struct NameReference;

// The field the reference's name stands for among the task's fields, or null; *status is 0 when
// found, else the message of the failed resolution (297). A field of a record layout is resolved
// with the reference's subscripts (vh_resolve_subscripted_field: a field of its own for a chosen
// occurrence; 466, 471 or 473 and null when they do not fit). Reports nothing. A null reference
// or status is a broken invariant.
FieldDefinition* vhrbsfld(const NameReference* reference, FieldResolutionContext* context,
                          int32_t* status);

// When the reference's last name is a date component (DATE, DAY, HOUR, MINUTE, MONTH, SECOND,
// TIME, YEAR) after a base field that vhrbsfld finds: a new value field of that name (data type
// 15, the component's edit of the base field's value). Otherwise the reference is reported once
// (297 when it names no date component of a base, else the base's resolution message) and the
// result is null. The reference's chain runs from the last name written to the first.
FieldDefinition* vhrdtcfl(const NameReference* reference, FieldResolutionContext* context,
                          const CountedText* name);

// The date parts the reference's last name asks for when it is a date component (DATE, DAY,
// HOUR, MINUTE, MONTH, SECOND, TIME, YEAR; case ignored) written after a qualifier, else 0.
int32_t vhrdtcfl_component_mask(const NameReference* reference);
