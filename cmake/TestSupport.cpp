// The GoogleTest printers and comparison helpers that cmake/TestSupport.h declares, compiled once
// for every test program.
#include "cmake/TestSupport.h"

#define TALVANE_TEST_PRINTER_HERE(T) TALVANE_TEST_PRINTER(template, T)
#define TALVANE_TEST_COMPARISON_HERE(T) TALVANE_TEST_COMPARISON(template, T)
TALVANE_TEST_PRINTED_TYPES(TALVANE_TEST_PRINTER_HERE)
TALVANE_TEST_COMPARED_TYPES(TALVANE_TEST_COMPARISON_HERE)
template struct testing::internal::SuiteApiResolver<testing::Test>;
