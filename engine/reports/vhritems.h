// Report items: the checks of the items of a report's line lists (title, trailer, page and section
// headers and footers), its section breaks and its columns, and the number of lines each list
// takes. A field named by an item is resolved here and the item made to refer to the field itself,
// so that the report set-up (vhrptset) reads definitions only.
//
// What a report prints is text: a field is printed as its record holds it, so a field in place or
// by name must be a positional field of character or display type (a bit field gives 689, a
// binary number 670); an aggregate may stand in a line list but not as a column (665). Delimited
// fields and the task's value fields (/DERIVEDFIELD) are printed in lines and columns, evaluated
// per record; as a section's break field, the field an aggregate adds or under TRUNCATE they stop
// the run with message 1402.
// Every fault is reported at its place at severity 32.
#pragma once

#include <cstdint>

struct FieldDefinition;
struct FieldResolutionContext;
struct LayoutItem;
struct SectionDefinition;

// The line count of a header list (a title or a page or section header), after checking its
// items. NEWPAGE items (titles only) count no line.
int32_t vhrchead(void* items, FieldResolutionContext* context, void* range, int32_t flags);
// The line count of a footer list (a trailer or a page or section footer).
int32_t vhrcfoot(void* items, FieldResolutionContext* context, void* range, int32_t flags);
// Checks a section's break field and counts its header and footer lines into the section.
void vhrbreak(SectionDefinition* level, FieldResolutionContext* context, void* range,
              int32_t flags);
// Checks the columns (a ReportColumn list): 1 when there are columns, and in *largest the number
// of heading lines they print (0 when no column has a heading).
int32_t vhrdetail(void* items, FieldResolutionContext* context, void* range, int32_t flags,
                  int32_t* largest);

// The field a report item or column refers to after the checks (null when it failed or names no
// field); *aggregate is 1 when it is an aggregate.
FieldDefinition* vhritems_field(void* reference, int32_t referenceKind);

// 1 when a field of the data type is printed as its bytes stand (character and display types).
int vhritems_printable_type(int32_t dataType);
