// Per-worker copies of a date/time value formatter: the clone and delete routines of a
// processing descriptor whose conversion runs through such a formatter give each worker its own.
#pragma once

class DefaultGarbageCollectedMemoryAllocator;
struct DateValueFormatter;

// A copy of the formatter in a block of the allocator (the invocation's garbage-collected
// allocator); the copy shares what the formatter points to (date format, conventions).
DateValueFormatter* vh_clone_date_value_formatter(const DateValueFormatter* formatter,
                                                  DefaultGarbageCollectedMemoryAllocator* allocator);

// Returns a copy made by vh_clone_date_value_formatter to its allocator; what it points to stays.
void vh_free_date_value_formatter(DateValueFormatter* formatter,
                                  DefaultGarbageCollectedMemoryAllocator* allocator);
