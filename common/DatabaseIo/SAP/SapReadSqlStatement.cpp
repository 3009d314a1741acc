// Reads of SAP function modules.
#include "common/DatabaseIo/SAP/SapReadSqlStatement.h"

#include <cstdio>
#include <memory>

#include "common/DatabaseIo/BindBufferManager.h"
#include "common/DatabaseIo/ImportParameterReader.h"
#include "common/DatabaseIo/InternalRecordInformation.h"
#include "common/DatabaseIo/SAP/SapBindBuffer.h"
#include "common/DatabaseIo/SAP/SapCLIEnvironmentWithExceptions.h"
#include "common/DatabaseIo/SAP/SapColumnFormat.h"
#include "common/DatabaseIo/SAP/SapFunctionModuleParameterInfo.h"
#include "common/DatabaseIo/SAP/SapSystemConnection.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/Generic/Utilities/TimeTraceReporter.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/ConversionStatus.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"

namespace {
// Passed to reportInternalError with a number that differs at each call here, so a report tells
// which check failed. A new check needs a number of its own.
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/SAP/SapReadSqlStatement";
constexpr int32_t kRowsPerBindingBuffer = 32767;
constexpr int kMsgNotAParameter = 2761;
constexpr int kMsgValueTooLarge = 2763;
constexpr int kMsgSomeInvalid = 2764;
constexpr int kMsgSomeTooLarge = 2765;
constexpr int kMsgSomeTooLargeOrInvalid = 2766;
constexpr int kMsgNegativeValue = 2768;
constexpr int kMsgUninterpretable = 2769;
constexpr int kMsgMultipleTables = 2790;
constexpr int kMsgNoParameters = 2802;
constexpr int kMsgImportFile = 2820;  // FMIPFERR
constexpr uint32_t kNoRecordLength = 65535;
constexpr int32_t kEventFetch = 105;  // time trace of each fetch of rows

// Empty parts are dropped, so "A..B" and ".A.B" both give {A, B}, and an empty path gives an empty
// list.
std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> names;
  for (const std::string& name : StringHelper::tokenize(path, ".")) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// Keeps the order of first appearance and no duplicates. doDescribeColumns depends on this: it
// takes the size of the list as the number of different table names.
void addOnce(std::vector<std::string>& names, const std::string& name) {
  for (const std::string& known : names) {
    if (known == name) return;
  }
  names.push_back(name);
}

// Two upper-case digits per byte, so the bytes 0x41 0x0A give X'410A' and a length of 0 gives X''.
// The three chars of digits hold one byte's digits and the terminator.
std::string hexText(const unsigned char* bytes, uint32_t length) {
  std::string text = "X'";
  char digits[3];
  for (uint32_t i = 0; i < length; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    text += digits;
  }
  return text + "'";
}
}  // namespace

SapReadSqlStatement::SapReadSqlStatement(DatabaseConnection* connection)
    : SqlStatement(), IOSqlStatement(), SapSqlStatement(connection),
      SapIOSqlStatement(connection) {
  // This count is preliminary: doExecute replaces it with the row capacity of the first bind
  // buffer.
  setBindingBufferRecordCount(kRowsPerBindingBuffer);
}

SapReadSqlStatement::~SapReadSqlStatement() {
  // A statement that failed or was never closed still ends the reading of the parameter file.
  if (readerOpen_) reader_->close();
  freeImportArrays();
  delete m_parameterTree;
  m_parameterTree = nullptr;
}

// rows is set whatever the answer is: 0 without a function object, otherwise the count the object
// gave. The return value tells whether that count is known.
bool SapReadSqlStatement::getEstimatedRowCount(int64_t& rows, MessageWriterInterface&) {
  rows = 0;
  if (getFunctionObject() == nullptr) return false;
  int32_t count = 0;
  const bool known = getFunctionObject()->getRowCount(count) != 0;
  rows = count;
  return known;
}

// Describing and executing share one function object, created on first need. The nodes of the
// parameter tree and extracted_ point at records of this object, so replacing it would leave them
// dangling.
void SapReadSqlStatement::ensureFunctionObject() {
  if (getFunctionObject() != nullptr) return;
  setFunctionObject(getSapConnection()->getCliConnection()->createStatement(false));
  getFunctionObject()->setFunctionName(getFunctionName());
}

void SapReadSqlStatement::createFunctionModuleParameterInfoTree() {
  ensureFunctionObject();
  const std::vector<SapParameterDescription*>* parameters = nullptr;
  int32_t count = 0;
  getFunctionObject()->getParameterDescriptions(parameters, count);
  // A missing parameter list is treated as an empty one. It is static because the conditional
  // below needs an lvalue of the same type to bind to without a copy.
  static const std::vector<SapParameterDescription*> kNone;
  delete m_parameterTree;
  // Cleared before the new tree is built: if the constructor throws, the destructor must not
  // delete the old tree again.
  m_parameterTree = nullptr;
  m_parameterTree = new SapFunctionModuleParameterInfoTree(
      getFunctionName(), parameters != nullptr ? *parameters : kNone, count,
      *getFunctionObject()->getEnvironment());
}

// Walks depth first and adds a column for each leaf, so the result columns follow the order of the
// tree. Tables are noted for the children of node, not for node itself; a caller that starts at a
// table has to add its name. The root without children must not be passed, because it counts as a
// leaf here but has no column.
void SapReadSqlStatement::addColumnsBelow(const FunctionModuleParameterInfo* node,
                                          std::vector<std::string>& compositeNames) {
  if (node->getFirstChild() == nullptr) {
    m_columnDescriptions.addColumn(node->getColumnInformation());
    return;
  }
  for (const FunctionModuleParameterInfo* child = node->getFirstChild(); child != nullptr;
       child = child->getNextSibling()) {
    if (child->isTable()) addOnce(compositeNames, child->getName());
    addColumnsBelow(child, compositeNames);
  }
}

void SapReadSqlStatement::doDescribeColumns(MessageWriterInterface&) {
  ensureFunctionObject();
  if (m_parameterTree == nullptr) createFunctionModuleParameterInfoTree();
  std::vector<StatusMessage> messages;
  std::vector<std::string> compositeNames;
  const FunctionModuleParameterInfo* root = m_parameterTree->getRoot();
  // Paths set by setExtractionPaths take precedence over the requested outputs; if both are empty,
  // the whole tree is extracted.
  std::vector<std::vector<std::string>> paths = extractionPaths_;
  if (paths.empty()) {
    for (const std::string& output : getRequestedOutputs()) paths.push_back(splitPath(output));
  }
  extracted_.clear();
  if (root->getFirstChild() == nullptr) {
    messages.emplace_back(kMsgNoParameters, getFunctionName(), 2);
  } else if (paths.empty()) {
    addColumnsBelow(root, compositeNames);
    for (const FunctionModuleParameterInfo* parameter = root->getFirstChild();
         parameter != nullptr; parameter = parameter->getNextSibling()) {
      // extracted_ holds the top-level records while the column list holds leaves, so the two
      // differ in length: a structure with three plain fields is one entry here and three columns
      // there.
      extracted_.push_back(
          static_cast<const SapFunctionModuleParameterInfo*>(parameter)->getDescriptionRecord());
    }
  } else {
    for (const std::vector<std::string>& path : paths) {
      // The root bears the module's name, so a search starts with it: path T.F of module M is
      // looked up as {M, T, F}.
      std::vector<std::string> full{getFunctionName()};
      full.insert(full.end(), path.begin(), path.end());
      const FunctionModuleParameterInfo* node = m_parameterTree->findNode(full);
      if (node == nullptr) {
        messages.emplace_back(kMsgNotAParameter, StringHelper::join(path, "."),
                              getFunctionName(), 2);
        // The loop goes on after an unknown path so that one failure reports all of the wrong
        // paths together.
        continue;
      }
      extracted_.push_back(
          static_cast<const SapFunctionModuleParameterInfo*>(node)->getDescriptionRecord());
      // addColumnsBelow sees the tables under the node; this walk adds the node itself and the
      // tables around it. Extracting T.F1 and T.F2 therefore notes T once, while T.F and U.G note
      // both T and U.
      for (const FunctionModuleParameterInfo* up = node; up != nullptr && up != root;
           up = up->getParent()) {
        if (up->isTable()) addOnce(compositeNames, up->getName());
      }
      addColumnsBelow(node, compositeNames);
    }
  }
  // The result may draw on one table at most. A table nested in another counts as well: T with a
  // table U inside it gives two names and is refused.
  if (compositeNames.size() >= 2) {
    messages.emplace_back(kMsgMultipleTables, StringHelper::join(compositeNames, ","),
                          getFunctionName(), 2);
  }
  // Columns gathered before a problem was found are dropped, so that a failed description leaves
  // no partial column list behind.
  if (!messages.empty()) m_columnDescriptions = ColumnList();
  throwCollectedMessages(messages);
}

void SapReadSqlStatement::allocateImportArrays() {
  freeImportArrays();
  // The arrays are indexed by node number, the same index as the bind fields. Entries without a
  // bind field, such as an unused parameter, keep their empty defaults.
  const size_t n = m_parameterBindFieldInformation.size();
  values_.assign(n, SapImportValueInformation());
  locations_.assign(n, SapMemoryLocation());
  workAreas_.assign(n, std::vector<unsigned char>());
  extractions_.assign(n, nullptr);
  startOffsets_.assign(n, std::vector<uint32_t>());
  if (m_parameterValues != nullptr) {
    importRecord_.reset(m_parameterValues->newProcessedRecordInformation());
  }
  for (size_t i = 0; i < n; ++i) {
    BindFieldInformation* field = m_parameterBindFieldInformation[i];
    if (field == nullptr) continue;
    if (field->getBindFormat() == nullptr) reportInternalError(kSource, 330);
    // A column of an import table takes one value per row.
    int32_t count = 0;
    // A valueCount of 0 marks a plain parameter with a single value; convertImportValues relies on
    // this to tell it from a table column that has one row.
    values_[i].valueCount = field->getValueCount(count) && count > 0 ? static_cast<uint32_t>(count)
                                                                     : 0;
    values_[i].fixedLength = field->isBindFormatFixedLength() ? 1 : 0;
    if (values_[i].valueCount > 0 && values_[i].fixedLength == 0) {
      startOffsets_[i].assign(values_[i].valueCount, 0);
      // The function object reads the offsets through this pointer, so the inner vector must not
      // be resized from here until the arrays are freed. convertImportValues just overwrites its
      // elements.
      values_[i].startOffsets = startOffsets_[i].data();
    }
    extractions_[i] = new WorkBuffer(nullptr, 0, 0xFFFFFFFFu);
  }
  // The engine hands the reader of its parameter files with the function call.
  if (reader_ == nullptr) reader_ = static_cast<ImportParameterReader*>(getParameterContext());
  if (reader_ != nullptr) {
    if (!reader_->open()) {
      // readerOpen_ is still false at this point, so neither the destructor nor closeHandle would
      // close the reader after a failed open.
      reader_->close();
      throw ExceptionWithStatus(StatusMessage(kMsgImportFile, 2));
    }
    readerOpen_ = true;
  }
}

// Can be called repeatedly: allocateImportArrays, closeHandle and the destructor all do so, and
// with the lists cleared there is nothing left to delete the second time.
void SapReadSqlStatement::freeImportArrays() {
  for (WorkBuffer* buffer : extractions_) delete buffer;
  extractions_.clear();
  workAreas_.clear();
  locations_.clear();
  values_.clear();
  startOffsets_.clear();
  // Points into importRecord_, which is released next, so it must not outlive it.
  importInformation_ = nullptr;
  importRecord_.reset();
}

void SapReadSqlStatement::doExecute(MessageWriterInterface& writer) {
  prepare(writer);
  allocateImportArrays();
  createRecordDescriptor();
  if (m_columnDescriptions.hasLOBColumn()) reportInternalError(kSource, 360);
  createBindBufferManager();
  auto* first = dynamic_cast<SapBindBuffer*>(getBindBufferManager()->getFirstBindBuffer());
  if (first == nullptr) reportInternalError(kSource, 363);
  // From here on the count matches what a buffer really holds, which may differ from the number
  // asked for in the constructor.
  setBindingBufferRecordCount(first->getRowCapacity());
  unsigned char* start = first->getBufferStart();
  // The row is described by offsets from the buffer's start, not by addresses, so one description
  // serves each row and each bind buffer. With the start at 1000, indicators at 1000 and data at
  // 1008, the offsets are 0 and 8.
  const SapRowDescription row = getFunctionObject()->describeRow(
      first->getRowLength(), static_cast<uint32_t>(first->getColumnIndicators(0) - start),
      static_cast<uint32_t>(first->getColumnData(0) - start));
  // extracted_ was filled by doDescribeColumns, so the columns must have been described before
  // this point.
  getFunctionObject()->defineRowLayout(extracted_, row);
}

// Does not return. The result of close is ignored because the failure is reported anyway, and the
// flag is cleared so that the destructor does not close the reader again.
void SapReadSqlStatement::failImportFile() {
  if (readerOpen_) reader_->close();
  readerOpen_ = false;
  throw ExceptionWithStatus(StatusMessage(kMsgImportFile, 2));
}

bool SapReadSqlStatement::nextImportSet(const unsigned char*& record, uint32_t& length) {
  // The loop in fetchIntoBindBuffer tests the flag first; asking again after the end is a
  // programming error.
  if (noMoreSets_) reportInternalError(kSource, 390);
  firstSet_ = false;
  if (reader_ != nullptr) {
    bool end = false;
    const char* data = nullptr;
    int32_t size = 0;
    if (!reader_->readRecord(&end, &data, &size)) failImportFile();
    // The end is known from the read after the last record, not from the last record itself. A
    // file of two records thus takes three reads, and the third answers false.
    noMoreSets_ = end;
    if (end) return false;
    record = reinterpret_cast<const unsigned char*>(data);
    length = static_cast<uint32_t>(size);
    return true;
  }
  // Without a parameter file the module is called once.
  record = nullptr;
  length = kNoRecordLength;
  // Set although this call answers true: the single set is still used, and the fetch loop stops
  // once the rows of its call are read.
  noMoreSets_ = true;
  return true;
}

// Besides the value, this leaves the start positions of its parts in positions_, which the next
// extraction overwrites. A caller must finish with them before it asks for another node.
bool SapReadSqlStatement::extractImportValue(int32_t node, const unsigned char* record,
                                             uint32_t length, const unsigned char*& value,
                                             uint32_t& valueLength) {
  BindFieldInformation* field = m_parameterBindFieldInformation[static_cast<size_t>(node)];
  ValueDescriptor* descriptor = field->getFieldValue();
  if (descriptor == nullptr) reportInternalError(kSource, 420);
  ValueSlice slice{nullptr, 0};
  ValueExtractionInformation information{};
  // Several values come as one text; the extraction gives each value's 1-based start.
  positions_.clear();
  information.context = &positions_;
  static const unsigned char kEmpty = 0;
  // Without a parameter-file record only constants are asked: they answer nothing for an empty
  // record, so the record counts as one of the longest length.
  const int answer = descriptor->extractValueGrowing(record != nullptr ? record : &kEmpty,
                                                     record != nullptr ? length : kNoRecordLength,
                                                     record != nullptr ? importInformation_
                                                                       : nullptr,
                                                     *extractions_[static_cast<size_t>(node)],
                                                     slice, information);
  // A value that is not found becomes an empty one with a valid pointer. convertImportValues
  // ignores the answer and converts that empty value.
  if (answer != ValueDescriptor::kFound) {
    value = &kEmpty;
    valueLength = 0;
    return false;
  }
  value = slice.data != nullptr ? slice.data : &kEmpty;
  valueLength = slice.data != nullptr ? slice.length : 0;
  return true;
}

// The answer is true when at least one value failed, which means the set must not be used for a
// call. On success, locations_ and values_ describe the converted values, which lie in workAreas_.
bool SapReadSqlStatement::convertImportValues(const unsigned char* record, uint32_t length,
                                              std::vector<ImportError>& errors) {
  errors.clear();
  importInformation_ = nullptr;
  if (record != nullptr && importRecord_ != nullptr) {
    importRecord_->processRecord(record, length);
    importInformation_ = importRecord_.get();
  }
  // Starts at 1 because node 0 is the root, which has no value.
  for (size_t node = 1; node < m_parameterBindFieldInformation.size(); ++node) {
    BindFieldInformation* field = m_parameterBindFieldInformation[node];
    if (field == nullptr) continue;
    const unsigned char* value = nullptr;
    uint32_t valueLength = 0;
    extractImportValue(static_cast<int32_t>(node), record, length, value, valueLength);
    const uint32_t count = values_[node].valueCount;
    const uint32_t values = count == 0 ? 1 : count;
    // The start of each value in the text: one value starts at 1.
    if (count == 0 || positions_.size() != count) {
      if (count != 0) reportInternalError(kSource, 455);
      positions_.assign(1, 1);
    }
    const bool fixed = field->isBindFormatFixedLength();
    // The room for one value. A string gets four bytes for each byte of the whole extracted text:
    // a text of 10 bytes gives a slot of 40, and with three rows an area of 120. Other formats use
    // their data length.
    uint32_t slot = fixed ? static_cast<uint32_t>(field->getBindDataLength())
                          : valueLength * (field->getBindTypeCode() == sap::kString ? 4u : 1u);
    if (!fixed && field->getBindTypeCode() != sap::kString) {
      slot = static_cast<uint32_t>(field->getBindDataLength());
    }
    std::vector<unsigned char>& area = workAreas_[node];
    // The area grows but does not shrink, so later sets can reuse it. Growing may move it, which
    // is why its address goes into locations_ only after the conversion.
    if (area.size() < static_cast<uint64_t>(slot) * values) area.resize(slot * values);
    ValueFormatConverter* converter = field->getConverter();
    uint32_t total = 0;
    for (uint32_t j = 0; j < values; ++j) {
      const uint32_t start = positions_[j] - 1;
      // A value ends where the next one starts, the last at the end of the text. Positions 1, 4
      // and 9 in a text of 10 bytes give parts of 3, 5 and 2 bytes.
      const uint32_t end = j + 1 < values ? positions_[j + 1] - 1 : valueLength;
      const unsigned char* part = value + start;
      // Protects the unsigned subtraction: a start at or after the end gives an empty part instead
      // of a huge length.
      const uint32_t partLength = end > start ? end - start : 0;
      unsigned char* target = area.data() + static_cast<uint64_t>(slot) * j;
      // Holds the room in the slot before the conversion and is read as the length of the value
      // afterwards.
      uint32_t written = slot;
      if (converter != nullptr) {
        uint32_t sourceLength = partLength;
        const ConversionStatus status = converter->convert(part, sourceLength, target, written);
        if (status != ConversionOk) {
          // The remaining values are still converted, so that one message can list all the
          // failures of the set.
          errors.push_back({static_cast<int32_t>(node), static_cast<int32_t>(j), status});
        }
      } else {
        // Without a converter the bytes are taken as they are, cut off at the slot's size.
        written = partLength < slot ? partLength : slot;
        std::copy(part, part + written, target);
      }
      // A fixed-length value counts with its full slot, so value j stays at slot * j.
      if (fixed) written = slot;
      if (count > 0 && !fixed) {
        // Values of varying length lie one after the other.
        if (total != static_cast<uint64_t>(slot) * j) {
          std::copy(target, target + written, area.data() + total);
        }
        startOffsets_[node][j] = total;
      }
      total += written;
    }
    // Several values of varying length have no common length; their offsets and the total length
    // in locations_ describe them instead.
    if (count == 0 || fixed) values_[node].convertedLength = fixed ? slot : total;
    locations_[node].start = area.data();
    locations_[node].length = total;
  }
  return !errors.empty();
}

void SapReadSqlStatement::reportRejectedImportSet(const std::vector<ImportError>& errors,
                                                  MessageWriterInterface& writer,
                                                  const unsigned char* record, uint32_t length) {
  bool tooLarge = false;
  bool invalid = false;
  for (const ImportError& error : errors) {
    tooLarge = tooLarge || error.status == ConversionInexact ||
               error.status == ConversionOverflow || error.status == ConversionSignLost;
    invalid = invalid || error.status == ConversionInvalid;
  }
  // Any other conversion answer counts as an invalid value: the set is reported all the same.
  if (!tooLarge) invalid = true;
  // An overflow together with an invalid value gives the combined message, an overflow alone the
  // too-large one, and the rest the invalid one.
  const int summaryNumber = tooLarge && invalid ? kMsgSomeTooLargeOrInvalid
                            : tooLarge          ? kMsgSomeTooLarge
                                                : kMsgSomeInvalid;
  StatusMessage summary(summaryNumber, getFunctionName(), 2);
  for (const ImportError& error : errors) {
    const unsigned char* value = nullptr;
    uint32_t valueLength = 0;
    // An error records just node, row and status, so the value is taken from the record again.
    // This also refills positions_, which the code below needs to cut out the row.
    // importInformation_ still belongs to this record, because no other set has been processed
    // since.
    extractImportValue(error.node, record, length, value, valueLength);
    // A row of an import table shows that row's value.
    if (error.value > 0 && static_cast<size_t>(error.value) < positions_.size()) {
      const uint32_t start = positions_[static_cast<size_t>(error.value)] - 1;
      const uint32_t end = static_cast<size_t>(error.value) + 1 < positions_.size()
                               ? positions_[static_cast<size_t>(error.value) + 1] - 1
                               : valueLength;
      value += start;
      valueLength = end > start ? end - start : 0;
    } else if (error.value == 0 && positions_.size() > 1) {
      // The first of several values ends before the second starts: a second position of 4 gives a
      // length of 3.
      valueLength = positions_[1] - 1;
    }
    // Shown in hexadecimal because a rejected value may not be readable as text.
    const std::string shown = hexText(value, valueLength);
    const std::string& name =
        m_parameterBindFieldInformation[static_cast<size_t>(error.node)]->getColumnName();
    // Stays for any status not singled out below, so each error gets a message.
    int number = kMsgUninterpretable;
    if (error.status == ConversionInexact || error.status == ConversionOverflow) {
      number = kMsgValueTooLarge;
    } else if (error.status == ConversionSignLost) {
      number = kMsgNegativeValue;
    }
    summary.addAssociatedMessage(new StatusMessage(number, shown, name, 2));
  }
  if (record != nullptr) {
    summary.setRecordInformation(new CopiedRecordInformation(record, length, m_parameterValues));
  }
  writer.writeMessage(summary);
}

// Fills one buffer, possibly with rows of several calls. If calls give 60 and 70 rows and the
// buffer holds 100, it takes 60 and 40; callOpen_ stays set and the next buffer starts with the
// remaining 30. The answer is false when no row was added, which happens only once the sets are
// used up or the buffer has no room.
bool SapReadSqlStatement::fetchIntoBindBuffer(BindBuffer* buffer, MessageWriterInterface& writer) {
  auto* sapBuffer = dynamic_cast<SapBindBuffer*>(buffer);
  if (sapBuffer == nullptr) reportInternalError(kSource, 520);
  auto* first = static_cast<RowWiseBindBuffer*>(
      dynamic_cast<SapBindBuffer*>(getBindBufferManager()->getFirstBindBuffer()));
  if (first == nullptr) reportInternalError(kSource, 523);
  unsigned char* area = sapBuffer->getBufferStart();
  const int32_t capacity = sapBuffer->getRowCapacity();
  // The row layout was defined from the first bind buffer in doExecute, so its row length also
  // sets the distance between rows here.
  const uint32_t rowLength = first->getRowLength();
  int32_t filled = 0;
  std::vector<ImportError> errors;
  TimeTraceReporter* reporter = nullptr;
  HalvornEngineExecutionEnvironment* environment = getConnection()->getExecutionEnvironment();
  if (environment != nullptr) reporter = environment->getTimeTraceReporter();
  while (filled < capacity && (callOpen_ || !noMoreSets_)) {
    if (!callOpen_) {
      const unsigned char* record = nullptr;
      uint32_t length = 0;
      // A false answer has also set noMoreSets_, so this leads out of the loop.
      if (!nextImportSet(record, length)) continue;
      if (convertImportValues(record, length, errors)) {
        reportRejectedImportSet(errors, writer, record, length);
        // A rejected set is reported and skipped without a call; reading goes on with the next
        // one.
        continue;
      }
      getFunctionObject()->callFunction(locations_.data(), values_.data());
      ++callCount_;
      callOpen_ = true;
    }
    // Stays negative unless the reporter assigns an event, and then no end is reported.
    int32_t event = -1;
    if (reporter != nullptr) reporter->startEvent(kEventFetch, event);
    const int32_t rows = getFunctionObject()->fetchRows(
        area + static_cast<uint64_t>(filled) * rowLength, capacity - filled);
    if (reporter != nullptr && event >= 0) reporter->endEvent(event, rows);
    if (rows > 0) {
      filled += rows;
    } else {
      // The end of a call shows only by a fetch without rows, so a call that delivered rows needs
      // one more fetch before the next set can start.
      getFunctionObject()->endOfRows();
      callOpen_ = false;
    }
  }
  sapBuffer->setRowCount(filled);
  return filled > 0;
}

void SapReadSqlStatement::closeHandle() {
  // Comes before the arrays are released because callFunction was given pointers into them.
  if (getFunctionObject() != nullptr) getFunctionObject()->endCalls();
  freeImportArrays();
  if (readerOpen_) {
    // Cleared before close is tried: if the exception below is thrown, the destructor must not
    // close the reader again.
    readerOpen_ = false;
    if (!reader_->close()) throw ExceptionWithStatus(StatusMessage(kMsgImportFile, 2));
  }
}

SapReadSqlStatementHelper::SapReadSqlStatementHelper(const std::string& functionName,
                                                     SapSystemConnection* connection,
                                                     int32_t rows, bool trim)
    : functionName_(functionName), statement_(nullptr), rows_(rows), trim_(trim) {
  if (connection == nullptr) reportInternalError(kSource, 580);
  statement_ = dynamic_cast<SapReadSqlStatement*>(connection->createStatementToRead(false, true));
  if (statement_ == nullptr) reportInternalError(kSource, 582);
  statement_->limitBindingBufferRecordCount(rows);
  descriptor_ = newSetOfValuesRecordDescriptor();
}

SapReadSqlStatementHelper::~SapReadSqlStatementHelper() {
  // A destructor is noexcept by default, so an exception leaving it would end the program; a
  // failed close is therefore dropped here.
  try {
    if (statement_->isExecuted()) statement_->close();
  } catch (const AbstractExceptionWithStatus&) {
  }
  // The statement goes first because execute handed it the descriptor.
  delete statement_;
  delete descriptor_;
}

void SapReadSqlStatementHelper::addImportParameter(const std::string& path,
                                                   const ValueFormat& format,
                                                   const std::string& value) {
  importPaths_.push_back(splitPath(path));
  // The path serves as the identifier that ties the constant in the descriptor to the import field
  // built below, so both must use the same id.
  const ColumnValueId id(path);
  descriptor_->addConstantValue(id, &format, reinterpret_cast<const unsigned char*>(value.data()),
                                static_cast<uint32_t>(value.size()));
  FieldInformation field;
  field.setColumnName(path);
  field.setFieldName(path);
  field.setValueId(id);
  field.setValueFormat(format);
  importFields_.push_back(field);
}

// The path is not checked here; an unknown one is reported when the statement describes its
// columns.
void SapReadSqlStatementHelper::addOutputField(const std::string& path) {
  extractionPaths_.push_back(splitPath(path));
}

void SapReadSqlStatementHelper::execute(MessageWriterInterface& writer) {
  statement_->setFunctionCall(functionName_, importPaths_, importFields_, descriptor_, nullptr,
                              {}, true);
  // Must precede execute, since describing the columns reads these paths.
  statement_->setExtractionPaths(extractionPaths_);
  statement_->execute(writer);
}

void SapReadSqlStatementHelper::readAllRows(MessageWriterInterface& writer,
                                            std::vector<std::vector<std::string>>& rows) {
  const RecordLayout layout = statement_->getRecordLayout();
  const int32_t fields = layout.getNumberOfFields();
  // Each path must lead to exactly one column. A path to a structure with three fields would give
  // three columns for one path and ends here.
  if (fields != static_cast<int32_t>(extractionPaths_.size())) reportInternalError(kSource, 630);
  std::vector<uint32_t> widths;
  uint64_t recordLength = 0;
  for (int32_t n = 1; n <= fields; ++n) {
    const FieldInformation& field = layout.getField(n);
    const ValueFormat* format = field.getValueFormat();
    // The rows are cut apart by width alone, so a field of varying length cannot be read this way.
    if (format == nullptr || !format->isFixedLength()) reportInternalError(kSource, 636);
    widths.push_back(format->getByteLength());
    recordLength += format->getByteLength();
    if (field.hasNullIndicatorFormat()) {
      recordLength += field.getNullIndicatorFormat()->getByteLength();
    }
  }
  // A row count below 1 counts as 1, and the buffer has at least 512 bytes: records of 30 bytes
  // need 300 for 10 rows and get 512, while 100 rows get 3000.
  uint64_t size = recordLength * static_cast<uint64_t>(rows_ < 1 ? 1 : rows_);
  if (size < 512) size = 512;
  std::vector<unsigned char> buffer(size);
  for (;;) {
    uint32_t used = 0;
    uint32_t records = 0;
    statement_->readIntoBuffer(buffer.data(), static_cast<uint32_t>(size), used, records, writer);
    // A read without records is the end of the result.
    if (records == 0) break;
    const unsigned char* position = buffer.data();
    for (uint32_t r = 0; r < records; ++r) {
      std::vector<std::string> row;
      for (uint32_t width : widths) {
        // Takes the full width of the field, so padding stays in the text unless trim_ is set.
        std::string text(reinterpret_cast<const char*>(position), width);
        position += width;
        row.push_back(trim_ ? StringHelper::trimBlanks(text) : text);
      }
      // Rows are appended; what the caller already had in the list stays.
      rows.push_back(row);
    }
  }
}
