/* Placement of the sanitizers' own records in a program built with the address and
 * undefined-behaviour sanitizers (TALVANE_SANITIZE), added to the linker's default script.
 *
 * The compiler writes, beside the program's own variables, a description of every global for the
 * address sanitizer (64 bytes each) and a record of every undefined-behaviour check (its source
 * place and the descriptors of the types it checks, 64 bytes each with their red zones): about
 * 45 MB of the command program's 50 MB of writable data. The leak check at exit walks every word
 * of the writable segments for pointers to heap blocks, and none of these records ever holds one.
 * The sanitized tree compiles each variable into a section of its own (-fdata-sections), so these
 * records are taken here out of the writable data into the read-only segment after .rodata:
 *  - the descriptions and the type descriptors are never written;
 *  - a check record is written once, when its check fires (the runtime marks its place as
 *    reported), so its pages are made writable at start (cmake/SanitizerGlobals.cpp); they stay
 *    outside what the leak check walks, which reads the program headers. The loader writes the
 *    addresses of the standard library's type descriptions into the records of the checks of
 *    dynamic types that name them (a few hundred text relocations, see cmake/Components.cmake).
 * The program's own variables stay in .data and .bss, walked as before. */
SECTIONS
{
  .talvane_sanitizer_descriptions (READONLY) :
  {
    *(.data*..LASAN*)
  }
  .talvane_sanitizer_checks (READONLY) : ALIGN(CONSTANT(MAXPAGESIZE))
  {
    PROVIDE_HIDDEN(talvane_sanitizer_checks_begin = .);
    *(.data*..Lubsan_data*)
    . = ALIGN(CONSTANT(MAXPAGESIZE));
    PROVIDE_HIDDEN(talvane_sanitizer_checks_written_end = .);
    *(.data*..Lubsan_type*)
    PROVIDE_HIDDEN(talvane_sanitizer_checks_end = .);
  }
}
INSERT AFTER .rodata;
