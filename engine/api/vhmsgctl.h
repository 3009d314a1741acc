// Message channels and report routing of an invocation, and its message log.
//
// The MessageControl holds three channels (error, warning, information); each decides whether a
// reported message is printed to the message log, recorded in the return records, or stops the
// engine. Every write and every return-record update runs under the message-output lock.
#pragma once

#include <cstdint>
#include <cstdio>

struct MessageRecord;
struct MessageControl;
struct TaskDefinition;

// Maps (number, severity) to the 32-bit call code; may raise *severity.
using MessageCodeMap = int (*)(int number, int* severity);

struct MessageLimit {
  int32_t limit;  // -2 unlimited, 0 nothing printed, n > 0 at most n
  int32_t count;
};

struct MessageChannel {
  int32_t disposition;  // 0 record, 1 print and record, 2 stop, 3 print and stop
  int32_t performance;
  MessageCodeMap codeMap;  // null: vhperr_make_code
  int32_t showRecord;
  MessageLimit* limit;
};

struct MessageControl {
  MessageChannel error;
  MessageChannel warning;
  MessageChannel information;
  int32_t suspendOffered;
  int32_t suspendValue;
  int32_t textTask;
  int32_t statisticsWanted;
  int32_t displayDocument;
};

// (status << 16) | (number + 1000): status 0 for severities 1-2, 100 up to 1023, -1 from 1024.
int vhperr_make_code(int number, int severity);
// The call-interface code map: 173 gives status 2; 494 and 495 status 1 at severity 16 or more.
int vhmsg_default_code_map(int number, int* severity);
// The call code of (number, severity) through the channel's code map.
int vhmsg_channel_code(MessageChannel* channel, int number, int* severity);

MessageControl* vhmsgctl_create();
// Stores the initialiser, drops the current control and makes sure both return records exist.
void vhmsgctl_set_initialiser(void (*initialiser)(MessageControl*));
MessageChannel* vhmsgctl_error_channel();
MessageChannel* vhmsgctl_warning_channel();
MessageChannel* vhmsgctl_info_channel();
void vhmsgctl_set_disposition(int disposition);

// Reports a chain through one channel and frees it.
void vhrptei(MessageChannel* channel, MessageRecord* chain, int unlimited);
// Reports the calling thread's pending messages through the channel of the first one.
void vhrptex();

// Applies the task's message options to the channels.
void vhmsg_apply_task_settings(TaskDefinition* task, int interactive);

// The call-interface defaults of the message control.
void vhmsgctl_default_init(MessageControl* control);
// The message log's stream; standard error when no log is set.
FILE* vhmsglog_stream();
