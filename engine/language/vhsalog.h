// The statement /LOGOPTIONS: what the job log of a task shows (statistics, status messages,
// the task identification, time masks, documentation lines and the warning limit). Each option
// overwrites its fields of the TaskDefinition; DOCUMENTATION is accepted once per task. The
// action follows the driver's protocol: 1 from the start rule, 3 after a fault, 2 otherwise.
#pragma once

#include "engine/language/vhparse.h"

// The grammar (built from grammars/logoptions.y).
void vhgrammar_logoptions_init(GrammarDescriptor* descriptor);

int vhsalog(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);

// A documentation line of /LOGOPTIONS DOCUMENTATION and /DOCUMENTATION: a text (a string
// constant with the repeat count) or a NEWLINE line item of that count (1 when count is no
// integer), as a layout item whose next link is left for the caller's ring.
struct LayoutItem;
LayoutItem* vhsa_documentation_line(const ParserValue* count, const ParserValue* element,
                                    const SourceLocation* at, bool text);
