// Messages issued at once: warnings that carry the pending messages with them.
#pragma once

// Issues a warning (severity 2) with count (type, pointer, length) inserts, reporting the
// calling thread's pending messages behind it.
void vhperr_warn(int number, int count, ...);

// Issues a warning with the calling thread's system error number as the last insert, together
// with the pending messages.
void vhperr_warn_errno(int number, int count, ...);

// Writes an informational line (severity 1) to the message log without issuer prefix and
// without limit; no channel, no return record. associated is shown before the text.
void vhperr_print_info(int number, void* associated, int count, ...);

// Issues a performance warning (severity 2) with count (type, pointer, length) inserts, together
// with the calling thread's pending messages, unless the warning channel's performance setting
// is 2 (never). Holding the warnings for two minutes (setting 1) is not built: they are issued
// at once, as with setting 0.
void vhpfwarn(int number, int count, ...);
