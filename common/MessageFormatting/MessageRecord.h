// The message record: a numbered message with its severity and up to eight typed inserts, as
// the engine builds it and the message formatters turn it into text. Records are chained through
// next; the engine's issue routines make and report them.
#pragma once

#include <cstdint>

class ValueFormat;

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

// The additional property a run message may carry: a time-stamp value with its value format,
// printed before the message line. MessageRecord::additionalProperty points to one.
struct AdditionalMessageProperty {
  int32_t length;              // bytes of the value
  const char* propertyData;    // the value's bytes, not copied
  ValueFormat* propertyFormat; // the value's format (datetime), owned
  uint32_t propertyCode;
};
