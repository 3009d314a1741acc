// The invocation's list of input enclosing characters: while it holds any pair, delimited
// fields are read in their enclosed form.
#pragma once

// 1 when the invocation's list of input enclosing characters is not empty.
int vh_input_enclosing_defined();
