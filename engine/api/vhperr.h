// Message records and message issue.
//
// Every engine message is built as a MessageRecord (number, severity, up to eight typed inserts)
// from the invocation's general area and put on the calling thread's pending list; vhperr then
// reports it through the invocation's channels or, at severity 1024, raises it. The pending list
// is per thread, so building and queuing take no lock.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "common/MessageFormatting/MessageRecord.h"

struct TokenLocation;
struct CountedText;

// Adds an insert with private copies of texts and locations.
void vheiarg(MessageRecord* record, int type, const void* pointer, int length);
// Adds an insert by value (texts and locations keep the caller's pointer).
void vheitarg(MessageRecord* record, int type, const void* pointer, int length);

// A new record with count (type, pointer, length) inserts, not queued.
MessageRecord* vhmsg_new_record(int number, int severity, int count, ...);
// Builds a record with private copies and pushes it in front of the pending list.
MessageRecord* vhmsg_queue(int number, int severity, int count, ...);
MessageRecord* vhmsg_queue_v(int number, int severity, int count, va_list inserts);

// The issue routine: applies the message mode and run mode, queues and reports or raises.
void vhperr(int number, int severity, const TokenLocation* location, int count, ...);
void vhperr_v(int number, int severity, const TokenLocation* location, int count, va_list inserts);

// Issues through vhperr only when the invocation family has not issued this number with these
// insert texts yet (compared exactly), and registers it.
void vhperr_once(int number, int severity, const TokenLocation* location, int count, ...);
// Issues the number at severity 32 with the name as its one text insert, once per task for each
// number and name (names compared without regard to case).
void vhperr_issue_once_for_text(const CountedText* name, int number);
// Writes an informational message to the controlling terminal, without a repetition limit.
void vhmsg_to_terminal(int number, int count, ...);

void vhperr_set_message_mode(int mode);
int vhperr_get_message_mode();

// Checks run only to learn whether they pass: while a count is open on the thread, each message
// of severity 32 or more that is not issued (message mode 0 issues none, the check reports of
// vhckmsg.h none while a count is open) adds 1 to it. Opens the count (null closes it) and
// answers the count open before, which the caller puts back.
int* vhperr_count_faults(int* count);
// 1 when a count is open on the thread; the severity is then counted when it is 32 or more.
int vhperr_count_fault(int severity);

// Reports the pending messages, or raises when the first one is terminating.
void vhperr_report_pending();

// Pending list of the calling thread.
MessageRecord* vhmsg_first_pending();
void vhmsg_discard_pending();
void vhmsg_push_pending(MessageRecord** chain);
void vhmsg_append_pending(MessageRecord* chain);
MessageRecord* vhmsg_take_pending();
MessageRecord* vhmsg_pop_pending();
// A private copy of a chain with copies of its owned inserts.
MessageRecord* vhmsg_copy_chain(const MessageRecord* chain);
// Frees a chain and every owned insert copy.
void vhmsg_free_chain(MessageRecord* chain);

// Builds a record with private copies of count inserts from a va_list (shared by the raisers).
MessageRecord* vhmsg_build_v(int number, int severity, int count, va_list inserts);

// Thrown where a message would be built while the calling thread holds its messages back.
struct HeldMessage {};
// Makes the calling thread hold back its messages (on 1) or issue them again (0). While they are
// held, building or issuing any message (a warning, a raised failure) notes it and throws
// HeldMessage instead: work a worker does on the master's behalf ends there, and the master does
// it again with the message issued in its place and order.
void vhmsg_hold_messages(int on);
// 1 when a message was held back since the calling thread began to hold them.
int vhmsg_held_back();
