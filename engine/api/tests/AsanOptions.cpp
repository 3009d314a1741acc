// Lets the allocation tests see a refused huge allocation as a null pointer, as the C library
// gives it, instead of a sanitizer report.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() { return "allocator_may_return_null=1"; }
