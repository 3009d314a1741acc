// Rejected-record reports: the record travels with the message as a copy the message owns, so
// that a writer that keeps the message can still show it after the stage buffer is reused.
#include "common/DatabaseIo/RejectedRecordReporter.h"

#include <algorithm>

#include "common/DatabaseIo/IOSqlStatement.h"
#include "common/DatabaseIo/InternalRecordInformation.h"
#include "common/DatabaseIo/WriteSqlStatement.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"

RejectedRecordReporter::RejectedRecordReporter(const unsigned char* data, uint32_t dataSize,
                                               IOSqlStatement* statement,
                                               MessageWriterInterface* writer)
    : m_data(data), m_dataSize(dataSize), m_statement(statement), m_messageWriter(writer) {}

namespace {

// A record the DBMS refused is a warning of the load: the other records are written, committed
// and counted. Only a target that stops at its first refused record makes it an error, which
// ends the run. (Reported as an error, it failed the engine's run that fed the load whenever it
// arrived before that run had ended.)
bool endsTheLoad(const IOSqlStatement* statement) {
  const auto* target = dynamic_cast<const WriteSqlStatement*>(statement);
  return target != nullptr && target->isAbortIfError();
}

constexpr int kWarning = 1;

// Lowers message and the messages associated with it to warnings at most.
void lowerToWarning(StatusMessage& message) {
  message.setSeverity(std::min(message.getSeverity(), kWarning));
  for (StatusMessage* associated : message.getAssociatedMessages()) {
    associated->setSeverity(std::min(associated->getSeverity(), kWarning));
  }
}

}  // namespace

void RejectedRecordReporter::reportRejectedRecord(uint32_t n, const StatusMessage& message,
                                                  const StatusMessage& cause) {
  StatusMessage copy(message);
  auto* reason = new StatusMessage(cause);
  if (!endsTheLoad(m_statement)) {
    copy.setSeverity(std::min(copy.getSeverity(), kWarning));
    reason->setSeverity(std::min(reason->getSeverity(), kWarning));
  }
  copy.addAssociatedMessage(reason);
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
  if (!endsTheLoad(m_statement)) lowerToWarning(copy);
  const unsigned char* record = nullptr;
  uint32_t recordLength = 0;
  m_statement->locateRecord(m_data, m_dataSize, n, record, recordLength);
  copy.setRecordInformation(
      new CopiedRecordInformation(record, recordLength, m_statement->getRecordDescriptor()));
  m_messageWriter->writeMessage(copy);
}
