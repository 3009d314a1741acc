// The controlling terminal as the operator dialogue and terminal messages use it: its output
// stream, and the invocation's setting of whether the engine may ask the person there.
#pragma once

#include <cstdio>

// The stream to the controlling terminal; standard error when the process has none.
FILE* vhtty_stream();

// Stores the invocation's interactive setting, made on first use from the general area.
void vhtty_set_interactive(int value);
// The stored setting; 1 when the setting is absent.
int vhtty_interactive_setting();
