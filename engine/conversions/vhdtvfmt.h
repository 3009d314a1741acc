// Date/time value formatters: what the record-format services need to read and write a datetime
// field's value in the layout of its date format.
#pragma once

class DefaultGarbageCollectedMemoryAllocator;
struct LocaleConventions;

// One formatter per datetime field and direction of a conversion.
struct DateValueFormatter {
  const void* dateFormat;                              // the field's date-format node
  const LocaleConventions* conventions;                // month and day names, separators
  DefaultGarbageCollectedMemoryAllocator* allocator;   // the invocation's allocator
};

// A new formatter (general area) over a field's date format, with the process's locale
// conventions and the invocation's allocator (null before the run context is set up).
DateValueFormatter* vh_new_date_value_formatter(const void* dateFormat);
