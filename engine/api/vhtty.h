// The controlling terminal's output stream, as the operator dialogue and terminal messages use it.
#pragma once

#include <cstdio>

// The stream to the controlling terminal; standard error when the process has none.
FILE* vhtty_stream();
