// The task language's symbol table and lexer state, as the task set-up calls them.
#pragma once

// Creates the invocation's symbol table on first use, otherwise clears it.
void vhsymb_init();
// Creates or resets the invocation's lexer state.
void vhscan_init();
