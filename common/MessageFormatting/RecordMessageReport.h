// Messages about a record: issued through the warning channel, with the record shown behind the
// message when one is given.
#pragma once

// Builds the message with count (type, pointer, length) inserts (texts refer to the caller's
// memory: the message is written before the call returns) and issues it; returns 0.
int record_message_report(const void* record, int recordLength, int display, int unlimited,
                          int number, int severity, int count, ...);
