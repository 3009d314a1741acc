// Marks the functions, classes and variables that libtessjni exports: its native methods, the
// load entries and the runtime's published routines. Everything else stays hidden.
#pragma once

#define TESS_EXPORT __attribute__((visibility("default")))
