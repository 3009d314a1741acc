// Return records and the last-error state.
//
// Each invocation keeps two ReturnRecords: the call record (the most severe message of the
// current call, copied to the caller and reset at the end of each wrapped call) and the
// invocation record (the most severe outcome over the invocation's life). Ties go to the later
// message and a record that holds severity 1024 is never replaced; both change only under the
// message-output lock. The last error (number and text) is process-wide.
#pragma once

#include <cstdint>

struct CallResult;
struct MessageRecord;

constexpr int kReturnTextCapacity = 1024;
constexpr int kReturnTextLimit = 1022;     // characters kept in a return record
constexpr int kLastErrorTextLimit = 1023;  // characters kept in the last error

struct ReturnRecord {
  int32_t severity;       // 1 after a reset
  int32_t messageNumber;  // 42 after a reset
  int32_t status;
  int32_t errorNumber;    // message number + 1000
  char text[kReturnTextCapacity];
};

// Both records of an invocation, in order (call record, invocation record).
struct ReturnRecordPair {
  ReturnRecord* call;
  ReturnRecord* invocation;
};

// Copies of both records, kept around nested work.
struct SavedReturnRecords {
  ReturnRecord call;
  ReturnRecord invocation;
};

// Records a reported message into the records of the current invocation.
void vhrc_record_message(MessageRecord* record);
// Records the result of a nested call (error numbers 0 and 1042 are not recorded).
void vhrc_record_result(int status, int errorNumber, const char* text, int severity);
// Raises the call record's severity to at least severity, recomputing status and error number.
void vhrc_raise_severity(int severity);
// Marks the call as ended by the run's termination (message 380): an error severity and the
// error channel's failure status, keeping the message that caused it as the error number and
// text, so a run that stopped is never reported as a success.
void vhrc_mark_terminated();
// Copies status, error number and text into the caller's result; resets the call record unless
// the records are shared.
void vhrc_to_result(CallResult* result);
void vhrc_reset();
int vhrc_severity();
int vhrc_message_number();
// The invocation record's severity, 16 reading as 2.
int vhrc_highest_severity();
SavedReturnRecords* vhrc_save();
void vhrc_restore(const SavedReturnRecords* saved);
void vhrc_free_saved(SavedReturnRecords* saved);
ReturnRecordPair vhrc_pair();

// Makes both records on first use and resets each.
void vhrc_ensure();
// Makes the invocation use its creator's pair and marks them shared.
void vhrc_share(ReturnRecordPair pair);
// The call record's status.
int vhrc_status();

// Process-wide last error.
void vhlasterr_store(int number, const char* text);
void vhlasterr_clear_number();
int vhlasterr_number();
// The last error of the calling thread's own calls (0 when its last call succeeded); its text
// goes into buffer (at most capacity - 1 characters and a NUL).
int vhlasterr_own(char* buffer, int capacity);
// Copies the text (emptied first when the number is 0) into buffer as varn_get_error_message
// does; returns the count written.
int vhlasterr_text(char* buffer, int* length);
