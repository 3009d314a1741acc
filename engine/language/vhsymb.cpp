// Symbol table and lexer state set-up. The table and the lexer come with the task language;
// until then a task set-up has nothing to create.
#include "engine/language/vhsymb.h"

void vhsymb_init() {}

void vhscan_init() {}
