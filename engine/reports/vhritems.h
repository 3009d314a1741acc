// Report items: the checks of the items of a report's header, footer, break and detail lists and
// the number of lines each list takes. Not built yet: each routine ends the run with message 1402
// until the report writer's item checks exist.
#pragma once

#include <cstdint>

struct FieldResolutionContext;
struct ReportSection;

// The line count of a header list.
int32_t vhrchead(void* items, FieldResolutionContext* context, void* range, int32_t flags);
// The line count of a footer list.
int32_t vhrcfoot(void* items, FieldResolutionContext* context, void* range, int32_t flags);
// Checks a break level's field and counts its header and footer lines into the section.
void vhrbreak(ReportSection* level, FieldResolutionContext* context, void* range, int32_t flags);
// Checks the detail line: 1, and the largest number of heading lines in *largest.
int32_t vhrdetail(void* items, FieldResolutionContext* context, void* range, int32_t flags,
                  int32_t* largest);
