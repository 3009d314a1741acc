// Messages about a record: issued through the warning channel, with the record in error shown
// behind the message as message 1888 (as text, or as a hexadecimal dump).
#pragma once

#include <cstdint>

class RecordInformation;
struct MessageRecord;

// Builds the message with count (type, pointer, length) inserts (texts refer to the caller's
// memory: the message is written before the call returns) and issues it with the record;
// returns 0.
int record_message_report(const void* record, int recordLength, int display, int unlimited,
                          int number, int severity, int count, ...);
// Issues the chain with the record (none when record is null) shown behind it: through the
// record layout of the calling thread's current record when the record is that record.
void record_message_attach_record(const void* record, int recordLength, int display,
                                  int unlimited, MessageRecord* chain);
// Appends message 1888 with the record when it is due (record information given, display set,
// warnings left on the warning channel or unlimited set, the channel shows records) and writes
// the chain through the warning channel, which frees it.
void record_message_issue(RecordInformation* information, int display, int unlimited,
                          MessageRecord* chain);
// Formats bytes for message 1888: the bytes themselves when all are printable ASCII, else
// (length + 23) / 24 lines of 79 characters (hexadecimal digits in six groups of four bytes,
// then the characters, '.' for the others; a newline ends each line but the last, which ends in
// a blank). *size gives the buffer's size; when the text needs more, *buffer is replaced by a
// block of the general area (the caller frees it). *size receives the text's length. 42 when
// done, 184 for no data or a length of 0 or less (*size 0).
int vhmsg_format_record_dump(const void* data, int length, char** buffer, int* size);
// The length of the record as its record information would display it: through the record
// descriptor when one is given (context: the descriptor's analysis of the record, or none), else
// its raw length.
int record_display_length(const void* record, int recordLength, void* descriptor, void* context);
