// Checks of layouts before a run: the collating sequence a character field compares by, whether
// one report page holds the report's fixed lines, and the fill value of an output field.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CountedText.h"

struct TextPosition;
struct ReportDefinition;
struct FieldResolutionContext;
struct FieldProcessingInfo;
struct ProcessingContext;

// Messages of the checks.
constexpr int kMsgSequenceNotCharacter = 272;  // PSQNC
constexpr int kMsgPageOverflow = 672;          // PAGEOVERFLOW

// States of a field's sequence reference.
constexpr int32_t kSequenceUnresolved = 0;
constexpr int32_t kSequenceResolved = 1;
constexpr int32_t kSequenceFailed = 2;

// Settles the collating sequence of a field: a field other than character (type 0) carrying a
// collation kind or sequence gives 272; a named sequence is resolved in the symbol table (an
// unknown name is reported there once) and checked (vh_check_alternate_sequence); a field whose
// encoding is not ASCII-compatible loses its sequence silently without conversion settings; a
// field without its own sequence and without an encoding needing conversion takes the task's
// alternate sequence. Returns 1 valid, 0 invalid (272 or an unknown name).
int vh_check_field_sequence(int32_t dataType, void* format, int32_t* collationKind,
                            void** sequence, int32_t* sequenceState,
                            const TextPosition* location);

// Checks that one page of the report holds its fixed lines: makes the page settings when the
// report has none (page length 60, page start 1 where not given), counts and stores the title,
// trailer, page header, page footer, section and column lines, and issues 672 when the page
// length is too small. The line counts come from the report item checks, which report their
// own faults. Answers 0 after 672, else 1.
int vh_check_report_page(ReportDefinition* report, FieldResolutionContext* context, void* range,
                          int32_t side);

// Takes one line off a list that ends in a blank-line item: an item of two or more lines keeps
// one fewer, an item of one line is removed (the list may become empty). Answers the list.
void* vh_trim_trailing_blank_line(void* items);

// Issues 672 when the page length is less than either the lines above and around the detail
// (section headers, page header and footer, the detail line unless NODETAIL, the title and
// column lines) or those around the section footers (section footers, page header and footer,
// the column lines unless NOCOLUMNHEADINGS, the detail line). Answers 1 when the page fits.
int vh_report_page_fits(const ReportDefinition* report, int32_t sectionHeaderLines,
                        int32_t sectionFooterLines);

// The fill value of an output field: its bytes where a reformatted record has no value for it.
// A character (0) or undefined (12) field gets spaces, or in mode 1 without a format zero bytes.
// Other types, and spaces in mode 1 through a format, need the conversion evaluation, which is
// not built yet (message 1402). A descriptor kind other than 0, 7, 21 and 22 is the internal
// error "vhcrfill" case 1.
CountedText* vhcrfill(const FieldProcessingInfo* info, ProcessingContext* context, int32_t mode);
