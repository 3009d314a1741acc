// Message records and message issue.
//
// Every engine message is built as a MessageRecord (number, severity, up to eight typed inserts)
// from the invocation's general area and put on the calling thread's pending list; vhperr then
// reports it through the invocation's channels or, at severity 1024, raises it. The pending list
// is per thread, so building and queuing take no lock.
#pragma once

#include <cstdarg>
#include <cstdint>

struct TokenLocation;
struct CountedText;

// Insert types as the creator passes them.
constexpr int kInsertText = 2;
constexpr int kInsertInteger = 4;
constexpr int kInsertSystemError = 8;
constexpr int kInsertLocation = 16;
constexpr int kInsertFileStatus = 32;
constexpr int kInsertIsamError = 64;
constexpr int kInsertPointer = 128;
constexpr int kInsertHex = 256;
constexpr int kInsertDouble = 512;
constexpr int kInsertLine = 1024;

constexpr int kMaxInserts = 8;

struct MessageInsert {
  int64_t type;
  union {
    int64_t value;
    const void* pointer;
  };
  int32_t length;
  int32_t owned;  // 1: the pointer is a private copy that the record frees
};

// A place in the task text, carried by a type-16 insert.
struct MessageLocation {
  int32_t lineNumber;
  const char* sourceName;
  int32_t sourceNameLength;
  const char* lineText;
  int32_t lineTextLength;
  int32_t column;
};

struct MessageRecord {
  int32_t number;
  int32_t severity;
  int32_t issuerKey;   // stamped when the text is formatted
  int32_t insertCount;
  int32_t callCode;    // (status << 16) | (number + 1000), set by the reporting path
  MessageInsert inserts[kMaxInserts];
  void* additionalProperty;
  MessageRecord* next;
};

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
