// psqlODBC keeps a few hundred bytes of a connection's settings past SQLFreeHandle; the leak
// checker of the sanitizer build is told to pass over the driver's own allocations.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:psqlodbcw.so\n";
}
