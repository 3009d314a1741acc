// The direct read of Oracle table blocks: the decision, the table lock, the row scan and the
// composition of records from row pieces.
#include "common/DatabaseIo/Oracle/Oci8DirectReadSqlStatement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/Oci8SimpleSqlStatement.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/OracleBindFieldInformation.h"
#include "common/DatabaseIo/Oracle/OracleCharColumnConverter.h"
#include "common/DatabaseIo/Oracle/OracleColumnFormat.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/FieldHandling/FixedValueWriting.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/UpdatableFieldSet.h"
#include "common/Generic/System/SystemInformationSystemObject.h"
#include "common/Generic/System/SystemObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ShortByteCopy.h"
#include "common/Generic/Utilities/UtfConversions.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/ValueHandling/ValueCopier.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "common/ValueHandling/ValueFormatConverterCreatorEncodingAwareConversions.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
const char kOci8DirectReadSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/Oci8DirectReadSqlStatement";

constexpr int kMsgDirectReadNotOptimal = 2087;            // PERFNOPT
constexpr int kMsgDatafileNotAccessed = 2090;   // UAID
constexpr int kMsgRecordsNotRetrieved = 2091;   // URRD
constexpr int kMsgInternalAccessError = 2093;   // IEOW
constexpr int kMsgRecordTooLong = 2269;         // IRECLONG
constexpr int kMsgNoColumns = 2571;             // DRNOCOL
constexpr int kMsgNoLock = 2572;                // DRNOLOCK
constexpr int kMsgNoColumnPrivilege = 2573;     // DRCOLPRV
constexpr int kMsgNoInfoPrivilege = 2574;       // DRINFPRV
constexpr int kMsgColumnType = 2575;            // DRCOLTYP
constexpr int kMsgServerNotLocal = 2576;        // DSST
constexpr int kMsgDatafileNotOpened = 2577;     // DRNOFILE
constexpr int kMsgNotATable = 2578;             // DRNOTTBL
constexpr int kMsgDirty = 2579;                 // DRDIRTY
constexpr int kMsgNoTablespacePrivilege = 2580;  // DRTSPRV
constexpr int kMsgExternalTable = 2581;         // STET
constexpr int kMsgNoHostName = 2582;            // DRNOHOST
constexpr int kMsgCompressed = 2583;            // SOTACO
constexpr int kMsgNoServerName = 2584;          // DRSRVPRV
constexpr int kMsgClusteredOrIot = 2585;        // DRCLUIOT
constexpr int kMsgNoClientCharacterSet = 2674;  // ours
constexpr int kMsgCharacterSetsDiffer = 2675;   // ours
constexpr int kMsgEncryptedColumns = 2707;      // ours
constexpr int kMsgNoEncryptionPrivilege = 2708;  // ours
constexpr int kMsgAutoSpaceManagement = 2743;   // ours
constexpr int kMsgNoTablespaceEncryption = 2755;  // ours
constexpr int kMsgEncryptedTablespace = 2757;   // ours

// Records of one call at most this many bytes together.
constexpr uint32_t kBytesPerCall = 4194304;
// The block road finds the plain rows of a block 256 at a time, or fewer when they have more
// than four columns up to the last one read (at most 1024 column offsets).
constexpr uint32_t kPlainRowsAtOnce = 256;
constexpr uint32_t kPlainColumnsAtOnce = 1024;
// A text of a place of at most this many bytes may be written by whole 16-byte moves.
constexpr uint32_t kWideTextMost = 32;

StatusMessage* reason(int number) { return new StatusMessage(number, 2); }

using Bytes16 = int8_t __attribute__((vector_size(16)));

// Fills a place with blanks: two overlapping stores of 8 or 16 bytes for 8-32 bytes, a fill
// for any other length.
[[gnu::always_inline]] inline void fillBlanks(unsigned char* place, uint32_t length) {
  if (length - 8u <= 24u) {
    if (length >= 16) {
      const Bytes16 blanks = Bytes16{} + static_cast<int8_t>(0x20);
      std::memcpy(place, &blanks, 16);
      std::memcpy(place + length - 16, &blanks, 16);
    } else {
      constexpr uint64_t kBlanks = 0x2020202020202020;
      std::memcpy(place, &kBlanks, 8);
      std::memcpy(place + length - 8, &kBlanks, 8);
    }
    return;
  }
  std::memset(place, 0x20, length);
}

// Read at 32 - n, the first 16 or 32 bytes keep the bytes of a text of n bytes (kKeep) and
// give blanks past it (kFill).
alignas(64) constexpr unsigned char kKeep[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
alignas(64) constexpr unsigned char kFill[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};

inline Bytes16 load16(const unsigned char* from) {
  Bytes16 v;
  std::memcpy(&v, from, 16);
  return v;
}

// Not 0 when a byte of v has its high bit (a bit for each such byte where SSE2 is at hand).
[[gnu::always_inline]] inline uint32_t highBits(Bytes16 v) {
#if defined(__SSE2__)
  return static_cast<uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(v)));
#else
  uint64_t words[2];
  std::memcpy(words, &v, 16);
  return ((words[0] | words[1]) & 0x8080808080808080u) != 0 ? 1 : 0;
#endif
}

// Whether the converter's way leaves a place after a text shorter than it filled with blanks
// only (one-byte blanks, the format's own fill all of them).
bool fillsWithBlanks(const FixedValuePlace& place) {
  if (place.blank != 0 || place.format == nullptr || place.length == 0) return false;
  std::vector<unsigned char> fill(place.length, 0);
  place.format->fillDefault(fill.data(), place.length);
  return std::all_of(fill.begin(), fill.end(), [](unsigned char c) { return c == 0x20; });
}
}  // namespace

// One field of a record written on the block road: its place (after its null indicator's, when
// it has one), its column, and how the column's stored bytes become its value: copied, through
// the select's direct step, as a text the converter would only copy, or through the field's
// converter.
struct Oci8DirectReadSqlStatement::PlainStep {
  FixedValuePlace place;
  FixedValuePlace indicator;
  bool hasIndicator;
  bool withLengthByte;  // a NUMBER goes on with its stored length byte in front
  // A text whose converter copies it as it is into a place it fills with blanks: written here
  // when it fits, after a check for well-formed UTF-8 when checksText (as the converter checks);
  // any other text is the converter's to write and report.
  bool copiesText;
  bool checksText;
  bool blankPadded;  // a CHAR: its blanks past the place are left out
  uint32_t column;
  ValueFormatConverter* converter;  // null: copied
  DirectConversion direct;          // its function null: none
};

// One field of a record on the wide way: a text of at most 32 bytes moved 16 bytes at a time
// (width 16 or 32), or a value of any other kind (width 0) written by writePlainValue.
struct Oci8DirectReadSqlStatement::WideStep {
  uint32_t column;
  uint32_t place;      // the value's offset in the record
  uint32_t indicator;  // the offset of the indicator's byte; the place's without an indicator
  uint8_t width;
  uint8_t length;   // the place's
  uint16_t ascii;   // 0xFFFF: a byte with its high bit takes the text the exact way
};

Oci8DirectReadSqlStatement::Oci8DirectReadSqlStatement(DatabaseConnection* connection,
                                                       bool ownsConnection)
    : Oci8ReadSqlStatement(connection, ownsConnection) {}

Oci8DirectReadSqlStatement::~Oci8DirectReadSqlStatement() {
  if (locked_) {
    SilentMessageWriter silent;
    try {
      unlockTable(silent);
    } catch (const AbstractExceptionWithStatus&) {
    }
  }
  releaseExtractFieldInfos();
}

void Oci8DirectReadSqlStatement::releaseExtractFieldInfos() {
  for (auto& field : m_userFieldInfoArray) {
    if (field == nullptr) reportInternalError(kOci8DirectReadSqlStatementSource, 81);
    delete field->converter;
  }
  m_userFieldInfoArray.clear();
}

bool Oci8DirectReadSqlStatement::buildFieldInfoForExtractColumns() {
  if (!m_userFieldInfoArray.empty()) {
    throwRuntimeExceptionWithStatus(
        "extractFieldsInfoList.size()==0", kOci8DirectReadSqlStatementSource,
        "\"Oci8DirectReadSqlStatement::buildFieldInfoForExtractColumns_1\"");
  }
  bool all = true;
  const int32_t count = m_recordLayout.getNumberOfFields();
  for (int32_t n = 1; n <= count; ++n) {
    if (n > m_columnDescriptions.getColumnCount()) {
      throwRuntimeExceptionWithStatus("columnNumber>=1", kOci8DirectReadSqlStatementSource,
                                      "\"getColumnInformation_columnNumber\"");
    }
    const ColumnInformation& column = m_columnDescriptions.getColumnInformation(n);
    const FieldInformation& field = m_recordLayout.getField(n);
    auto info = std::make_unique<ExtractFieldInfo>();
    info->columnName = column.getName();
    info->isNullIndicatorExtracted = field.hasNullIndicatorFormat() ? 1 : 0;
    auto* format = dynamic_cast<OracleColumnFormat*>(column.getColumnFormat());
    std::unique_ptr<ValueFormat> numberFormat;
    const ValueFormat* stored = nullptr;
    if (format != nullptr) {
      info->typeCode = format->getTypeCode();
      if (info->typeCode == 2) {
        numberFormat.reset(format->createVariableBindValueFormat());
        stored = numberFormat.get();
      } else if (format->hasValueFormat()) {
        stored = format->getValueFormat();
      }
    }
    if (stored == nullptr || getValueType(*stored) == 6 ||
        field.getValueFormat() == nullptr) {
      info->canExtract = false;
    } else if (!field.getValueFormat()->equals(*stored)) {
      info->converter = createValueFormatConverter(getValueFormatConversionEnvironment(), *stored,
                                                   *field.getValueFormat());
      info->canExtract = info->converter != nullptr;
      // A CHAR is stored blank-padded: cutting only its blanks to the field is no cut.
      if (info->converter != nullptr &&
          OracleBindFieldInformation::isBlankPaddedIntoShorterField(*format, *stored,
                                                                    *field.getValueFormat())) {
        info->converter = new OracleCharColumnConverter(
            info->converter, field.getValueFormat()->getByteLength());
      }
    }
    all = all && info->canExtract;
    m_userFieldInfoArray.push_back(std::move(info));
  }
  return all;
}

void Oci8DirectReadSqlStatement::refuseDirectRead(StatusMessage* why) {
  directRead_ = false;
  why->setSeverity(0);
  why->setDisposition(1);
  refusal_->addAssociatedMessage(why);
}

void Oci8DirectReadSqlStatement::doExecute(MessageWriterInterface& writer) {
  if (getSqlText().empty()) {
    throwRuntimeExceptionWithStatus("!m_sSqlText.empty()", kOci8DirectReadSqlStatementSource,
                                    "\"Oci8DirectReadSqlStatement::doExecute_1\"");
  }
  if (moreRows_) {
    throwRuntimeExceptionWithStatus("!m_moreRecords", kOci8DirectReadSqlStatementSource,
                                    "\"Oci8DirectReadSqlStatement::doExecute_2\"");
  }
  {
    DelayedMessageWriter delayed(&writer);
    prepare(delayed);
    decideDirectRead(writer);
    if (directRead_) delayed.flush();
  }
  if (!directRead_) {
    Oci8ReadSqlStatement::doExecute(writer);
    return;
  }
  createRecordDescriptor();
  lastPosition_ = 0;
  for (const auto& field : m_userFieldInfoArray) {
    for (size_t i = 0; i < order_.size(); ++i) {
      if (order_[i].column != 0 && order_[i].name == field->columnName) {
        field->position = static_cast<int32_t>(i);
        if (i > lastPosition_) lastPosition_ = static_cast<uint32_t>(i);
        break;
      }
    }
  }
  preparePlainRecords();
  const uint64_t length = getRecordDescriptor()->getMinimumLength();
  const uint64_t rows = length == 0 ? 1 : kBytesPerCall / length;
  setBindingBufferRecordCount(static_cast<int32_t>(rows == 0 ? 1 : rows));
  scanner_ = std::make_unique<OracleBlockScanner>(&segments_, &datafiles_);
  blockOpen_ = false;
  rowIndex_ = 0;
  moreRows_ = true;
}

void Oci8DirectReadSqlStatement::preparePlainRecords() {
  plainSteps_.clear();
  plainRecordLength_ = 0;
  if (!blockRoad_) return;
  auto* descriptor = dynamic_cast<SetOfValuesRecordDescriptor*>(getRecordDescriptor());
  std::vector<FixedValuePlace> places;
  if (descriptor == nullptr || !getFixedValuePlaces(*descriptor, places) ||
      places.size() != m_values.size()) {
    return;
  }
  size_t slot = 0;
  for (const auto& field : m_userFieldInfoArray) {
    if (field->position < 0) return;  // never stored: always null
    PlainStep step{};
    step.hasIndicator = field->isNullIndicatorExtracted != 0;
    if (step.hasIndicator) step.indicator = places[slot++];
    if (slot >= places.size()) return;
    step.place = places[slot++];
    step.column = static_cast<uint32_t>(field->position);
    step.withLengthByte = field->typeCode == 2;
    step.converter = field->converter;
    // The select's direct steps take a NUMBER with its length byte and a DATE's seven bytes, as
    // the stored columns hold them; its text step reads a fetched length first, which a stored
    // column has not.
    if (step.converter != nullptr && (field->typeCode == 2 || field->typeCode == 12) &&
        !findDirectConversion(step.converter, step.direct)) {
      step.direct = DirectConversion{};
    }
    const ValueFormatConverter* copier = step.converter;
    if (const auto* chars = dynamic_cast<const OracleCharColumnConverter*>(copier)) {
      copier = &chars->inner();
      step.blankPadded = true;
    }
    if (copier != nullptr && !step.withLengthByte && fillsWithBlanks(step.place)) {
      step.checksText = isCheckedUtf8Copier(*copier);
      step.copiesText = step.checksText || typeid(*copier) == typeid(ValueCopier);
    }
    plainSteps_.push_back(step);
  }
  uint32_t length = 0;
  for (const FixedValuePlace& place : places) length += place.length;
  if (slot != places.size() || length == 0 || length != descriptor->getMinimumLength()) {
    plainSteps_.clear();
    return;
  }
  // The step that writes each byte of the record last. A text may be written wide when every
  // byte its wide move writes past its place is written again by a later step, or lies past
  // the record (kept free behind the record when a row is written so: plainOverrun_).
  std::vector<int32_t> last(length, -1);
  for (size_t i = 0; i < plainSteps_.size(); ++i) {
    const PlainStep& step = plainSteps_[i];
    for (uint32_t b = 0; b < step.place.length; ++b) {
      last[step.place.offset + b] = static_cast<int32_t>(i);
    }
    if (!step.hasIndicator) continue;
    for (uint32_t b = 0; b < step.indicator.length; ++b) {
      last[step.indicator.offset + b] = static_cast<int32_t>(i);
    }
  }
  plainOverrun_ = 0;
  wideSteps_.assign(plainSteps_.size(), WideStep{});
  for (size_t i = 0; i < plainSteps_.size(); ++i) {
    const PlainStep& step = plainSteps_[i];
    wideSteps_[i].column = step.column;
    wideSteps_[i].place = step.place.offset;
    if (!step.copiesText || step.place.length > kWideTextMost ||
        (step.hasIndicator && step.indicator.length != 1)) {
      continue;
    }
    const uint32_t width = step.place.length <= 16 ? 16 : 32;
    const uint32_t end = step.place.offset + width;
    bool covered = true;
    for (uint32_t b = step.place.offset + step.place.length; b < std::min(end, length); ++b) {
      covered = covered && last[b] > static_cast<int32_t>(i);
    }
    if (!covered) continue;
    WideStep& wide = wideSteps_[i];
    wide.width = static_cast<uint8_t>(width);
    wide.length = static_cast<uint8_t>(step.place.length);
    wide.ascii = step.checksText ? 0xFFFF : 0;
    // Without an indicator the byte goes to the place, which the text then covers.
    wide.indicator = step.hasIndicator ? step.indicator.offset : step.place.offset;
    if (end > length) plainOverrun_ = std::max(plainOverrun_, end - length);
  }
  // Records of one to three fields, every one a text that may be written wide, have a writer
  // of their own for each width of each field.
  wideRowsWriter_ = nullptr;
  uint32_t choice = 0;
  for (const WideStep& wide : wideSteps_) {
    if (wide.width == 0) choice = ~0u;
    choice = choice * 2 + (wide.width == 32 ? 1 : 0);
  }
  if (choice != ~0u && choice < 8) {
    static constexpr WideRowsWriter kOne[] = {&writeWideRows<16>, &writeWideRows<32>};
    static constexpr WideRowsWriter kTwo[] = {&writeWideRows<16, 16>, &writeWideRows<16, 32>,
                                              &writeWideRows<32, 16>, &writeWideRows<32, 32>};
    static constexpr WideRowsWriter kThree[] = {
        &writeWideRows<16, 16, 16>, &writeWideRows<16, 16, 32>, &writeWideRows<16, 32, 16>,
        &writeWideRows<16, 32, 32>, &writeWideRows<32, 16, 16>, &writeWideRows<32, 16, 32>,
        &writeWideRows<32, 32, 16>, &writeWideRows<32, 32, 32>};
    switch (wideSteps_.size()) {
      case 1:
        wideRowsWriter_ = kOne[choice];
        break;
      case 2:
        wideRowsWriter_ = kTwo[choice];
        break;
      case 3:
        wideRowsWriter_ = kThree[choice];
        break;
      default:
        break;
    }
  }
  plainRowsAtOnce_ =
      std::clamp<uint32_t>(kPlainColumnsAtOnce / (lastPosition_ + 1), 1, kPlainRowsAtOnce);
  plainColumns_.resize(static_cast<size_t>(plainRowsAtOnce_) * (lastPosition_ + 1));
  plainIndexes_.resize(plainRowsAtOnce_);
  plainRecordLength_ = length;
}

void Oci8DirectReadSqlStatement::decideDirectRead(MessageWriterInterface& writer) {
  directRead_ = true;
  DatabaseConnection* connection = getConnection();
  if (dynamic_cast<Oci8DatabaseConnection*>(connection) == nullptr) {
    reportInternalError(kOci8DirectReadSqlStatementSource, 180);
  }
  const std::string database = connection->getDatabaseName();
  try {
    organization_ = std::make_unique<OracleTableOrganization>(connection, getTableName());
    refusal_ = std::make_unique<StatusMessage>(kMsgDirectReadNotOptimal,
                                               organization_->getQualifiedName(), database, 2);
    refusal_->setSeverity(0);
    refusal_->setDisposition(1);
    if (getTableName().empty()) refuseDirectRead(reason(kMsgNotATable));
    const bool local = checkServerIsLocal(writer);
    checkTableKind(writer);
    loadColumnOrder(writer);
    checkSegments(local, writer);
    checkExtractColumns();
    checkCharacterSets();
    checkEncryptedColumns(writer);
    checkEncryptedTablespace(writer);
    // The lock, then no dirty block: a change committed before the lock may still be in the
    // buffer cache only, and none can come after it. A read already refused is not locked but
    // still learns of dirty blocks, so that its message gives every reason.
    if (directRead_) {
      try {
        lockTable(writer);
      } catch (const ExceptionWithStatus&) {
        refuseDirectRead(reason(kMsgNoLock));
      }
    }
    checkDirtyBuffers(writer);
  } catch (const RuntimeExceptionWithStatus& failure) {
    directRead_ = false;
    writer.writeMessage(failure.getStatusMessage());
  }
  if (directRead_) return;
  if (locked_) {
    SilentMessageWriter silent;
    try {
      unlockTable(silent);
    } catch (const AbstractExceptionWithStatus&) {
    }
  }
  if (refusal_ == nullptr) {
    refusal_ =
        std::make_unique<StatusMessage>(kMsgDirectReadNotOptimal, getTableName(), database, 0);
    refusal_->setDisposition(1);
  }
  writer.writeMessage(*refusal_);
  segments_.clear();
  datafiles_.clear();
  releaseExtractFieldInfos();
}

bool Oci8DirectReadSqlStatement::checkServerIsLocal(MessageWriterInterface& writer) {
  try {
    std::string here;
    std::unique_ptr<SystemInformationSystemObject> system(SystemInformationSystemObject::create());
    if (!system->getHostName(here)) {
      refuseDirectRead(reason(kMsgNoHostName));
      return false;
    }
    std::string server;
    static_cast<Oci8DatabaseConnection*>(getConnection())->getServerHostname(server, writer);
    if (server == here) return true;
    refuseDirectRead(new StatusMessage(kMsgServerNotLocal, server, here, 2));
  } catch (const ExceptionWithStatus&) {
    refuseDirectRead(reason(kMsgNoServerName));
  }
  return false;
}

void Oci8DirectReadSqlStatement::checkTableKind(MessageWriterInterface& writer) {
  try {
    if (organization_->isClustered(writer) || organization_->isIndexOrganized(writer)) {
      refuseDirectRead(reason(kMsgClusteredOrIot));
    }
  } catch (const ExceptionWithStatus&) {
    refuseDirectRead(reason(kMsgNotATable));
  }
}

void Oci8DirectReadSqlStatement::loadColumnOrder(MessageWriterInterface& writer) {
  try {
    organization_->getColumnOrder(order_, writer);
    if (order_.empty()) refuseDirectRead(reason(kMsgNoColumns));
  } catch (const ExceptionWithStatus&) {
    refuseDirectRead(reason(kMsgNoColumnPrivilege));
  }
}

void Oci8DirectReadSqlStatement::checkSegments(bool local, MessageWriterInterface& writer) {
  try {
    organization_->enumerateStorage(segments_, datafiles_, writer);
    if (segments_.empty() || datafiles_.empty()) refuseDirectRead(reason(kMsgExternalTable));
    for (const OracleTableSegment& segment : segments_) {
      if (segment.isCompressed()) {
        refuseDirectRead(reason(kMsgCompressed));
        break;
      }
    }
    if (OracleTableOrganization::usesAutoSegmentSpaceManagement(segments_)) {
      refuseDirectRead(reason(kMsgAutoSpaceManagement));
    }
    if (!local) return;
    for (const auto& datafile : datafiles_) {
      if (datafile->isReadable()) continue;
      auto* message = new StatusMessage(kMsgDatafileNotOpened, datafile->getName(), 2);
      message->setAdditionalText(SystemObject::getErrorText(datafile->getErrorCode()));
      refuseDirectRead(message);
    }
  } catch (const ExceptionWithStatus&) {
    refuseDirectRead(reason(kMsgNoTablespacePrivilege));
  }
}

void Oci8DirectReadSqlStatement::checkDirtyBuffers(MessageWriterInterface& writer) {
  try {
    if (organization_->hasDirtyBuffers(writer)) refuseDirectRead(reason(kMsgDirty));
  } catch (const ExceptionWithStatus&) {
    refuseDirectRead(reason(kMsgNoInfoPrivilege));
  }
}

void Oci8DirectReadSqlStatement::checkExtractColumns() {
  if (buildFieldInfoForExtractColumns()) return;
  for (size_t i = 0; i < m_userFieldInfoArray.size(); ++i) {
    if (m_userFieldInfoArray[i]->canExtract) continue;
    const ColumnFormat* format =
        m_columnDescriptions.getColumnInformation(static_cast<int32_t>(i) + 1).getColumnFormat();
    const std::string type = format != nullptr && format->getDataType() != nullptr
                                 ? format->getDataType()->getTypeName()
                                 : std::string();
    refuseDirectRead(new StatusMessage(kMsgColumnType, organization_->getQualifiedName(),
                                       getConnection()->getDatabaseName(),
                                       m_userFieldInfoArray[i]->columnName, type, 2));
  }
}

void Oci8DirectReadSqlStatement::checkCharacterSets() {
  try {
    bool needsSameSet = false;
    for (int32_t n = 1; n <= m_columnDescriptions.getColumnCount(); ++n) {
      const ColumnFormat* format = m_columnDescriptions.getColumnInformation(n).getColumnFormat();
      if (format != nullptr && format->getValueType() == 1 && !format->hasKnownCharacterSet()) {
        needsSameSet = true;
      }
    }
    if (!needsSameSet) return;
    DatabaseConnection* connection = getConnection();
    const std::string client = static_cast<Oci8DatabaseConnection*>(connection)
                                   ->getOciServiceContext()
                                   ->getNlsCharacterSet();
    if (client != connection->getCharacterSetName()) {
      refuseDirectRead(new StatusMessage(kMsgCharacterSetsDiffer, client,
                                         connection->getCharacterSetName(), 2));
    }
  } catch (const ExceptionWithStatus&) {
    refuseDirectRead(reason(kMsgNoClientCharacterSet));
  }
}

void Oci8DirectReadSqlStatement::checkEncryptedColumns(MessageWriterInterface& writer) {
  try {
    std::vector<std::string> names;
    for (int32_t n = 1; n <= m_columnDescriptions.getColumnCount(); ++n) {
      names.push_back(m_columnDescriptions.getColumnInformation(n).getName());
    }
    if (organization_->hasEncryptedColumns(names, writer)) {
      refuseDirectRead(reason(kMsgEncryptedColumns));
    }
  } catch (const ExceptionWithStatus&) {
    refuseDirectRead(reason(kMsgNoEncryptionPrivilege));
  }
}

void Oci8DirectReadSqlStatement::checkEncryptedTablespace(MessageWriterInterface& writer) {
  try {
    if (organization_->isTablespaceEncrypted(segments_, writer)) {
      refuseDirectRead(reason(kMsgEncryptedTablespace));
    }
  } catch (const ExceptionWithStatus&) {
    refuseDirectRead(reason(kMsgNoTablespaceEncryption));
  }
}

void Oci8DirectReadSqlStatement::lockTable(MessageWriterInterface& writer) {
  lockConnection_.reset(getConnection()->createConnection());
  Oci8SimpleSqlStatement lock(lockConnection_.get(), false);
  lock.setSqlText("LOCK TABLE " +
                  quoteQualifiedName(organization_->getSchemaName() + "." +
                                     organization_->getTableName()) +
                  " IN SHARE MODE NOWAIT");
  lock.execute(writer);
  locked_ = true;
}

void Oci8DirectReadSqlStatement::unlockTable(MessageWriterInterface& writer) {
  if (lockConnection_ == nullptr) {
    throwRuntimeExceptionWithStatus("m_lockUnlockDBConnectionPtr.get()!=NULL",
                                    kOci8DirectReadSqlStatementSource,
                                    "\"Oci8DirectReadSqlStatement::unlockTable\"");
  }
  locked_ = false;
  Oci8SimpleSqlStatement rollback(lockConnection_.get(), false);
  rollback.setSqlText("ROLLBACK");
  rollback.execute(writer);
}

void Oci8DirectReadSqlStatement::closeHandle() {
  if (!directRead_) {
    Oci8ReadSqlStatement::closeHandle();
    return;
  }
  closeDirectRead();
}

void Oci8DirectReadSqlStatement::closeDirectRead() {
  if (locked_) {
    SilentMessageWriter silent;
    try {
      unlockTable(silent);
    } catch (const AbstractExceptionWithStatus&) {
    }
  }
  scanner_.reset();
  plainSteps_.clear();
  plainRecordLength_ = 0;
  for (auto& datafile : datafiles_) datafile->close();
  datafiles_.clear();
  segments_.clear();
  releaseExtractFieldInfos();
  moreRows_ = false;
}

void Oci8DirectReadSqlStatement::readIntoBuffer(unsigned char* area, uint32_t size,
                                                uint32_t& bytesUsed, uint32_t& records,
                                                MessageWriterInterface& writer) {
  if (!directRead_) {
    Oci8ReadSqlStatement::readIntoBuffer(area, size, bytesUsed, records, writer);
    return;
  }
  bytesUsed = 0;
  records = 0;
  if (!moreRows_) return;
  const int32_t limit = getBindingBufferRecordCount();
  const int status = readRows(area, size, static_cast<uint32_t>(limit < 1 ? 1 : limit), writer,
                              records, bytesUsed);
  if (status == OracleBlockScanner::kEnd) {
    moreRows_ = false;
  } else if (status != OracleBlockScanner::kBlock) {
    throwScanStatus(status);
  } else if (records == 0) {
    // A record longer than the whole area would end the reading silently.
    throw ExceptionWithStatus(StatusMessage(kMsgRecordTooLong, 2));
  }
}

void Oci8DirectReadSqlStatement::throwScanStatus(int status) {
  const std::string database = getConnection()->getDatabaseName();
  const std::string table = organization_->getQualifiedName();
  const OracleDatafile* failing = scanner_->getFailingDatafile();
  const std::string file = failing != nullptr ? std::to_string(failing->getFileNumber()) : "0";
  const std::string code = failing != nullptr ? std::to_string(failing->getErrorCode()) : "0";
  char text[64];
  switch (status) {
    case OracleBlockScanner::kOpenFailed:
      throw ExceptionWithStatus(StatusMessage(kMsgDatafileNotAccessed, database, table, file,
                                              code, 2));
    case OracleBlockScanner::kShortRead:
      throw ExceptionWithStatus(StatusMessage(kMsgRecordsNotRetrieved, database, table, file,
                                              code, 2));
    case OracleBlockScanner::kBadBlock: {
      uint32_t fileNumber = 0;
      uint32_t block = 0;
      OracleBlockScanner::splitBlockAddress(scanner_->getErrorData(), false, fileNumber, block);
      throw ExceptionWithStatus(StatusMessage(kMsgRecordsNotRetrieved, database, table,
                                              std::to_string(fileNumber), std::to_string(block),
                                              2));
    }
    case OracleBlockScanner::kBadMap:
      std::snprintf(text, sizeof text, "Error type %d, data %08x", scanner_->getErrorType(),
                    scanner_->getErrorData());
      throw ExceptionWithStatus(StatusMessage(kMsgInternalAccessError, database, table, text, 2));
    default:
      throwRuntimeExceptionWithStatus("<Database record fetch error> Oci8DirectReadSqlStatement",
                                      kOci8DirectReadSqlStatementSource,
                                      "\"Oci8DirectReadSqlStatement::readIntoBuffer\"");
  }
}

void Oci8DirectReadSqlStatement::setValues(const OracleBlockScanner::Row& row) {
  size_t slot = 0;
  for (size_t j = 0; j < m_userFieldInfoArray.size(); ++j) {
    ExtractFieldInfo& field = *m_userFieldInfoArray[j];
    const NullReplacement& replacement = m_nullReplacements[j];
    const int32_t at = field.position;
    const bool present = at >= 0 && static_cast<uint32_t>(at) < row.columns && row.present[at] != 0;
    if (field.isNullIndicatorExtracted != 0) {
      m_indicators[j] = present ? 1 : 0;
      m_values[slot] = NewFieldValue{&m_indicators[j], 1, true};
      m_converters[slot] = nullptr;
      ++slot;
    }
    if (!present) {
      m_values[slot] = NewFieldValue{replacement.blanks, static_cast<uint32_t>(replacement.length),
                                     true};
      m_converters[slot] = nullptr;
    } else if (field.typeCode == 2) {
      // A number goes on with its stored length byte in front.
      const uint32_t length = row.length[at] < 255 ? row.length[at] : 255;
      field.number[0] = static_cast<unsigned char>(length);
      std::memcpy(field.number.data() + 1, row.value[at], length);
      m_values[slot] = NewFieldValue{field.number.data(), length + 1, true};
      m_converters[slot] = field.converter;
    } else {
      m_values[slot] = NewFieldValue{row.value[at], row.length[at], true};
      m_converters[slot] = field.converter;
    }
    m_valuePositions[j] = static_cast<int32_t>(slot);
    ++slot;
  }
}

int Oci8DirectReadSqlStatement::fetchRow(MessageWriterInterface& writer,
                                         SetOfValuesRecordDescriptor& descriptor, uint32_t offset,
                                         unsigned char* position, uint32_t space,
                                         uint32_t& length, bool& fits) {
  length = 0;
  fits = true;
  const int status = scanner_->readRow(offset, lastPosition_, row_);
  if (status != OracleBlockScanner::kBlock) return status;
  setValues(row_);
  RecordOutputArea output{position, space, 0};
  const uint32_t flags =
      descriptor.buildRecord(m_values.data(), m_converters.data(), m_statuses.data(), output);
  if (flags & UpdatableFieldSet::kRecordDidNotFit) {
    fits = false;
    return status;
  }
  length = static_cast<uint32_t>(output.position);
  const uint32_t problems = flags & ~UpdatableFieldSet::kRecordDidNotFit;
  if (problems != 0) reportRecordProblems(problems, position, length, writer);
  return status;
}

namespace {
const unsigned char kPresent = 1;
}  // namespace

bool Oci8DirectReadSqlStatement::writePlainValue(const PlainStep& step, const unsigned char* at,
                                                 unsigned char* record) {
  if (step.hasIndicator) {
    // The indicator's one byte, as the copy of its one-byte value writes it.
    if (step.indicator.length == 1) {
      record[step.indicator.offset] = kPresent;
    } else {
      writeFixedValue(step.indicator, NewFieldValue{&kPresent, 1, true}, nullptr, record);
    }
  }
  if (step.copiesText) {
    const unsigned char* text = at + 1;
    uint32_t length = at[0];
    if (step.blankPadded && length > step.place.length) {
      length = OracleCharColumnConverter::keptLength(text, length, step.place.length);
    }
    if (length > step.place.length ||
        (step.checksText && !is_ascii_text(text, length) && !is_legal_utf8_text(text, length))) {
      return false;
    }
    unsigned char* place = record + step.place.offset;
    fillBlanks(place, step.place.length);
    copyShortBytes(place, text, length);
    return true;
  }
  const NewFieldValue value = step.withLengthByte ? NewFieldValue{at, at[0] + 1u, true}
                                                  : NewFieldValue{at + 1, at[0], true};
  if (step.direct.function != nullptr) {
    return step.direct.function(step.direct.info, value.bytes, value.length,
                                record + step.place.offset, step.place.length);
  }
  return writeFixedValue(step.place, value, step.converter, record) <
         kFirstConversionProblemStatus;
}

bool Oci8DirectReadSqlStatement::writePlainRecord(const unsigned char* block,
                                                  const uint32_t* columns,
                                                  unsigned char* record) const {
  const PlainStep* const end = plainSteps_.data() + plainSteps_.size();
  for (const PlainStep* step = plainSteps_.data(); step != end; ++step) {
    if (!writePlainValue(*step, block + columns[step->column], record)) return false;
  }
  return true;
}

// The text is written as `text` bytes kept from the 16 or 32 read (kKeep) and blanks past
// them (kFill), both tables read at 32 - text.
template <uint32_t kWidth>
[[gnu::always_inline]] inline bool Oci8DirectReadSqlStatement::writeWideText(
    const WideStep& step, const unsigned char* at, unsigned char* record) {
  const uint32_t text = at[0];
  if (text > step.length) return false;
  const unsigned char* const keep = kKeep + 32 - text;
  Bytes16 low = load16(at + 1) & load16(keep);
  Bytes16 high{};
  if constexpr (kWidth > 16) high = load16(at + 17) & load16(keep + 16);
  if ((highBits(low | high) & step.ascii) != 0) return false;
  record[step.indicator] = kPresent;
  const unsigned char* const fill = kFill + 32 - text;
  unsigned char* const place = record + step.place;
  low |= load16(fill);
  std::memcpy(place, &low, 16);
  if constexpr (kWidth > 16) {
    high |= load16(fill + 16);
    std::memcpy(place + 16, &high, 16);
  }
  return true;
}

// The record of a plain row by its wide steps: a text that does not fit or is not ASCII where
// it must be, and every value of another kind, goes the exact way (writePlainValue); false when
// that fails.
[[gnu::always_inline]] inline bool Oci8DirectReadSqlStatement::writeWidePlainRecord(
    const unsigned char* block, const uint32_t* columns, unsigned char* record) const {
  const WideStep* const first = wideSteps_.data();
  const WideStep* const end = first + wideSteps_.size();
  for (const WideStep* step = first; step != end; ++step) {
    const unsigned char* const at = block + columns[step->column];
    if (step->width == 16 ? writeWideText<16>(*step, at, record)
                          : step->width == 32 && writeWideText<32>(*step, at, record)) {
      continue;
    }
    if (!writePlainValue(plainSteps_[static_cast<size_t>(step - first)], at, record)) {
      return false;
    }
  }
  return true;
}

// A batch of plain rows for the writers of records of wide texts only.
struct Oci8DirectReadSqlStatement::WideRows {
  const WideStep* steps;
  const unsigned char* block;
  const uint32_t* columns;  // `positions` a row
  uint32_t positions;
  uint32_t length;   // of a record
  uint32_t last;     // the rows before it may be written wide (room past them in the area)
  uint32_t next;     // the next row to write
  unsigned char* record;  // its record
};

template <uint32_t... kWidths>
void Oci8DirectReadSqlStatement::writeWideRows(WideRows& rows) {
  const WideStep* const steps = rows.steps;
  const unsigned char* const block = rows.block;
  const uint32_t positions = rows.positions;
  const uint32_t length = rows.length;
  const uint32_t last = rows.last;
  const uint32_t* columns = rows.columns + rows.next * positions;
  unsigned char* record = rows.record;
  uint32_t k = rows.next;
  for (; k < last; ++k, columns += positions, record += length) {
    const bool written = [&]<size_t... kStep>(std::index_sequence<kStep...>) {
      return (writeWideText<kWidths>(steps[kStep], block + columns[steps[kStep].column], record) &&
              ...);
    }(std::make_index_sequence<sizeof...(kWidths)>{});
    if (!written) break;
  }
  rows.next = k;
  rows.record = record;
}

void Oci8DirectReadSqlStatement::readPlainRows(uint32_t limit, unsigned char*& position,
                                               uint32_t& space, uint32_t& rows, uint32_t& bytes,
                                               bool& fits) {
  const uint32_t length = plainRecordLength_;
  const uint32_t positions = lastPosition_ + 1;
  const uint32_t fit = space / length;
  fits = fit >= limit - rows;
  uint32_t left = std::min(limit - rows, fit);
  // The last records of the area have no room past them for wide moves, and none of a block
  // without kWideTextMost bytes to read past its end (one not in the read buffer) is written so.
  const uint32_t wideFit = space >= plainOverrun_ ? (space - plainOverrun_) / length : 0;
  const uint32_t narrow =
      scanner_->getReadablePastBlock() >= kWideTextMost
          ? left - std::min(left, wideFit)
          : left;
  uint32_t* const columns = plainColumns_.data();
  uint32_t* const indexes = plainIndexes_.data();
  const unsigned char* const block = block_;
  unsigned char* record = position;
  uint32_t written = 0;
  for (;;) {
    const uint32_t most = std::min(left, plainRowsAtOnce_);
    if (most == 0) break;
    uint32_t r = rowIndex_;
    const uint32_t found = scanner_->findPlainRows(r, positions, columns, indexes, most);
    uint32_t k = 0;
    // Rows of the batch before `wideLast` have room for wide moves past their records.
    const uint32_t wideLast = left > narrow ? std::min(found, left - narrow) : 0;
    WideRows batch{wideSteps_.data(), block, columns, positions, length, wideLast, 0, record};
    while (k < found) {
      if (wideRowsWriter_ != nullptr) {
        batch.next = k;
        batch.record = record;
        wideRowsWriter_(batch);
        k = batch.next;
        record = batch.record;
        if (k == found) break;
      }
      // A row the writer of wide texts only does not take (or every row where there is none).
      const uint32_t* const at = columns + k * positions;
      const bool wide = k < wideLast;
      if (!(wide ? writeWidePlainRecord(block, at, record)
                 : writePlainRecord(block, at, record))) {
        break;
      }
      record += length;
      ++k;
    }
    left -= k;
    written += k;
    if (k < found) {
      // The row's own way writes its record again and reports its problems.
      r = indexes[k];
      rowIndex_ = r;
      fits = true;
      break;
    }
    rowIndex_ = r;
    if (found < most) {
      fits = true;
      break;
    }
  }
  position = record;
  space -= written * length;
  rows += written;
  bytes += written * length;
}

int Oci8DirectReadSqlStatement::readRows(unsigned char* area, uint32_t size, uint32_t limit,
                                         MessageWriterInterface& writer, uint32_t& rows,
                                         uint32_t& bytes) {
  auto* descriptor = dynamic_cast<SetOfValuesRecordDescriptor*>(getRecordDescriptor());
  if (descriptor == nullptr) reportInternalError(kOci8DirectReadSqlStatementSource, 410);
  rows = 0;
  bytes = 0;
  unsigned char* position = area;
  uint32_t space = size;
  while (rows < limit) {
    int status = OracleBlockScanner::kBlock;
    if (!blockOpen_ || rowIndex_ >= scanner_->getRowCount()) {
      const unsigned char* block = nullptr;
      status = scanner_->nextDataBlock(block);
      if (status == OracleBlockScanner::kBlock) status = scanner_->openDataBlock(block);
      if (status != OracleBlockScanner::kBlock) {
        blockOpen_ = false;
        return status;
      }
      blockOpen_ = true;
      block_ = block;
      rowIndex_ = 0;
      continue;
    }
    if (plainRecordLength_ != 0) {
      // Plain rows by the block road; the row it stops at, if any, goes the row's way below.
      bool fits = true;
      readPlainRows(limit, position, space, rows, bytes, fits);
      if (!fits) break;
      if (rows >= limit || rowIndex_ >= scanner_->getRowCount()) continue;
    }
    const uint32_t offset = scanner_->firstPieceOffset(rowIndex_, status);
    if (status != OracleBlockScanner::kBlock) return status;
    if (offset == 0) {
      ++rowIndex_;
      continue;
    }
    uint32_t written = 0;
    bool fits = true;
    status = fetchRow(writer, *descriptor, offset, position, space, written, fits);
    if (status != OracleBlockScanner::kBlock) return status;
    if (!fits) break;
    position += written;
    space -= written;
    bytes += written;
    ++rows;
    ++rowIndex_;
  }
  return OracleBlockScanner::kBlock;
}
