// Reports the records of one stage buffer that the DBMS refused or that could not be
// converted: each message carries the record, and refused records are counted with their
// bytes. A write statement makes one for each stage buffer it writes.
#pragma once

#include <cstdint>

class IOSqlStatement;
class MessageWriterInterface;
class StatusMessage;

class RejectedRecordReporter {
 public:
  // Over the records of data (dataSize bytes) of the statement's stage records.
  RejectedRecordReporter(const unsigned char* data, uint32_t dataSize, IOSqlStatement* statement,
                         MessageWriterInterface* writer);
  ~RejectedRecordReporter() = default;
  RejectedRecordReporter(const RejectedRecordReporter&) = delete;
  RejectedRecordReporter& operator=(const RejectedRecordReporter&) = delete;

  MessageWriterInterface* getMessageWriter() const { return m_messageWriter; }
  // Points the reporter at other records and another writer; its counts go on.
  void setRecords(const unsigned char* data, uint32_t dataSize, MessageWriterInterface* writer) {
    m_data = data;
    m_dataSize = dataSize;
    m_messageWriter = writer;
  }
  // Adds the counts to records and bytes and starts them again from 0.
  void takeCounts(uint64_t& records, uint64_t& bytes) {
    records += m_rejectedRecordCount;
    bytes += m_rejectedByteCount;
    m_rejectedRecordCount = 0;
    m_rejectedByteCount = 0;
  }
  // Writes a copy of message with a copy of cause associated and record n (from 0) attached
  // as the caller sees it; counts the record and its bytes.
  void reportRejectedRecord(uint32_t n, const StatusMessage& message, const StatusMessage& cause);
  // Writes a copy of message with stage record n attached; counts nothing.
  void reportRecordInError(uint32_t n, const StatusMessage& message);

  uint32_t getRejectedRecordCount() const { return m_rejectedRecordCount; }
  uint32_t getRejectedByteCount() const { return m_rejectedByteCount; }

 private:
  const unsigned char* m_data;
  uint32_t m_dataSize;
  uint32_t m_rejectedRecordCount = 0;
  uint32_t m_rejectedByteCount = 0;
  IOSqlStatement* m_statement;              // not owned
  MessageWriterInterface* m_messageWriter;  // not owned
};
