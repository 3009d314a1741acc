// Whether a date mask can be read back unambiguously.
#pragma once

struct DateMaskElement;
struct LocaleConventions;

// 1 when no two neighbouring elements make a text ambiguous, else 0.
int vhckdtre(const DateMaskElement* list, const LocaleConventions* conventions);
