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
// with the calling thread's pending messages, in the invocation that created the current one
// (or the current one): by the warning channel's performance setting it is dropped (2), held
// until the run has lasted two minutes (1) or issued at once (any other value).
void vhpfwarn(int number, int count, ...);
// Routes the pending list as performance warnings by the warning channel's setting.
void vhpf_route();
// Reports the held performance warnings, in the order issued, once the run has lasted two
// minutes; earlier it does nothing.
void vh_perfmsg_release();
// Frees every held performance warning unreported.
void vh_perfmsg_discard();

struct CountedText;
// Reports a record truncated to the maximum length (message 39, or 1864 for a join side other
// than 0) at severity 32 as a record message.
void vhIssueRecordTruncationMessage(int joinSide, const CountedText* sourceName,
                                    int maximumLength, double recordNumber, double recordLength);
