/* Placement of the C++ type descriptions in the command program, added to the linker's default
 * script.
 *
 * Every class with virtual functions has a type description whose first word is the address of a
 * vtable of the C++ runtime library (libstdc++), which the loader writes at every start: some 1,800
 * relocations. Left where the compiler put them, each unit's descriptions lie among its vtables
 * and constant tables, so these writes touched about 50 pages of the program's relocated
 * read-only data, each a page fault of every run. The library's units are compiled with each
 * variable in a section of its own (-fdata-sections), so the descriptions are gathered here into
 * one range of about a dozen pages, still relocated read-only data. */
SECTIONS
{
  .data.rel.ro.talvane_type_descriptions :
  {
    *(.data.rel.ro._ZTI*)
  }
}
INSERT BEFORE .data.rel.ro;
