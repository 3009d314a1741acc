// Rejected-record reports: the record travels with the message as a copy the message owns, so
// that a writer that keeps the message can still show it after the stage buffer is reused.
#include "common/DatabaseIo/RejectedRecordReporter.h"

#include "common/DatabaseIo/IOSqlStatement.h"
#include "common/DatabaseIo/InternalRecordInformation.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"

RejectedRecordReporter::RejectedRecordReporter(const unsigned char* data, uint32_t dataSize,
                                               IOSqlStatement* statement,
                                               MessageWriterInterface* writer)
    : m_data(data), m_dataSize(dataSize), m_statement(statement), m_messageWriter(writer) {}

void RejectedRecordReporter::reportRejectedRecord(uint32_t n, const StatusMessage& message,
                                                  const StatusMessage& cause) {
  StatusMessage copy(message);
  copy.addAssociatedMessage(new StatusMessage(cause));
  const unsigned char* record = nullptr;
  uint32_t recordLength = 0;
  m_statement->locateRecord(m_data, m_dataSize, n, record, recordLength);
  WorkBuffer scratch(nullptr, 0, UINT32_MAX);
  const unsigned char* view = nullptr;
  uint32_t viewLength = 0;
  m_statement->extractRecordForMessage(record, recordLength, scratch, view, viewLength, nullptr);
  copy.setRecordInformation(new CopiedRecordInformation(view, viewLength, nullptr));
  m_messageWriter->writeMessage(copy);
  ++m_rejectedRecordCount;
  m_rejectedByteCount += viewLength;
}

void RejectedRecordReporter::reportRecordInError(uint32_t n, const StatusMessage& message) {
  StatusMessage copy(message);
  const unsigned char* record = nullptr;
  uint32_t recordLength = 0;
  m_statement->locateRecord(m_data, m_dataSize, n, record, recordLength);
  copy.setRecordInformation(
      new CopiedRecordInformation(record, recordLength, m_statement->getRecordDescriptor()));
  m_messageWriter->writeMessage(copy);
}
