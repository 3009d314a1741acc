// The message log of an invocation: where the message channels print.
//
// The log is a file the caller names when it defines or loads a task (opened for appending and
// closed by the engine), a stream another part of the engine already opened (never closed here),
// or, when no record exists, standard error. One record per invocation, kept in its
// InvocationContext and allocated from its general area.
#pragma once

#include <cstdint>
#include <cstdio>

struct MessageLogRecord {
  char* name;      // own NUL-terminated copy, or null for a stream handed in
  int32_t length;  // characters of the name
  FILE* stream;
  int32_t owned;   // 1: the engine opened the file and closes it
};

// Closes the current log, then opens the named file (length bytes) for appending, creating it
// when missing. A file that cannot be opened raises 2171 at severity 1024 with the name and the
// system error number.
void vhmsglog_open(const char* name, int length);

// Closes the log when the engine opened it and drops its record; a failed close warns with
// 2167. A record for a stream handed in stays.
void vhmsglog_close();

// The log's stream; standard error when no log is set.
FILE* vhmsglog_stream();

// The current invocation's message-log record, or null.
MessageLogRecord* vhmsglog_current();

// 1 when a message-log record exists.
int vhmsglog_is_set();

// Makes a record for the stream *holder that another part opened (no name, not owned); a null
// holder leaves everything unchanged.
void vhmsglog_new(FILE* const* holder);
