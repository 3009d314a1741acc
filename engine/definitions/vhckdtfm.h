// The check of a date format against what the engine's date/time support accepts.
#pragma once

struct DateMaskElement;

// 1 when the engine supports date/time masks of this form, else 0. A missing list is an internal
// error.
int vhckdtfm(const DateMaskElement* elements);
