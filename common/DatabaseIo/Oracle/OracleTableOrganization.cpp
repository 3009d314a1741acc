// Dictionary queries of the Oracle readers and of the direct read.
#include "common/DatabaseIo/Oracle/OracleTableOrganization.h"

#include <cmath>
#include <cstring>

#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/Oci8ReadSqlStatement.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/OciServiceWrapper.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/DatabaseIo/SqlStatement.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {
const char kOracleTableOrganizationSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/OracleTableOrganization";

// Describe attributes and object types.
constexpr uint32_t kAttrParameter = 124;
constexpr uint32_t kAttrObjectName = 134;
constexpr uint32_t kAttrObjectSchema = 135;
constexpr uint32_t kAttrObjectType = 123;
constexpr uint32_t kAttrSegmentHeader = 104;
constexpr uint32_t kAttrClustered = 105;
constexpr uint32_t kAttrPartitioned = 106;
constexpr uint32_t kAttrIndexOnly = 107;
constexpr uint32_t kAttrTablespace = 126;
constexpr uint32_t kAttrDescribePublic = 250;
constexpr uint8_t kObjectTable = 1;
constexpr uint8_t kObjectSynonym = 7;

// Cuts blanks and zero bytes from the end only; leading blanks stay. A value made up of nothing
// but padding becomes an empty string, which is also what queryRows gives for null.
std::string rightTrimmed(const char* text, size_t length) {
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\0')) --length;
  return std::string(text, length);
}

// Reads back the decimal text that queryRows makes of a numeric column. The limits handed to
// parseLong are those of the cast below.
int32_t number(const std::string& text) {
  long value = 0;
  StringHelper::parseLong(text, value, INT32_MIN, INT32_MAX);
  return static_cast<int32_t>(value);
}
}  // namespace

// A describe handle and an error handle of the environment, freed on every path.
class OracleTableOrganization::DescribeHandles {
 public:
  explicit DescribeHandles(OciServiceContext* context) : context_(context) {
    OCIEnvironment* environment = context->getEnvironment();
    if (environment->handleAlloc(environment->getHandle(), &describe, oci::kHandleDescribe) !=
            oci::kSuccess ||
        environment->handleAlloc(environment->getHandle(), &error, oci::kHandleError) !=
            oci::kSuccess) {
      // The destructor does not run when a constructor throws, so a describe handle allocated
      // before the error handle failed has to be freed here.
      release();
      environment->throwOciError(environment->getHandle(), oci::kHandleEnvironment);
    }
  }
  ~DescribeHandles() { release(); }
  // A copy would free the same two handles a second time.
  DescribeHandles(const DescribeHandles&) = delete;
  DescribeHandles& operator=(const DescribeHandles&) = delete;

  // Describes the object named by text (quoted) as objectType; answers its parameter.
  void* describeAs(const std::string& text, uint8_t objectType) {
    context_->describeAny(text, objectType, describe, error);
    void* parameter = nullptr;
    // The parameter is reached through the describe handle, so it may be used only while this
    // object lives and until the next describe.
    context_->attrGet(describe, oci::kHandleDescribe, &parameter, kAttrParameter, error);
    return parameter;
  }

  void* describe = nullptr;
  void* error = nullptr;

 private:
  void release() {
    OCIEnvironment* environment = context_->getEnvironment();
    // Either handle may be missing after a failed constructor. Both are set to null below so that
    // a second call does nothing.
    if (describe != nullptr) environment->handleFree(describe, oci::kHandleDescribe);
    if (error != nullptr) environment->handleFree(error, oci::kHandleError);
    describe = nullptr;
    error = nullptr;
  }
  OciServiceContext* context_;
};

OracleTableOrganization::OracleTableOrganization(DatabaseConnection* connection,
                                                 const std::string& tableName,
                                                 MessageWriterInterface* writer)
    : connection_(dynamic_cast<Oci8DatabaseConnection*>(connection)) {
  if (connection_ == nullptr) reportInternalError(kOracleTableOrganizationSource, 16);
  try {
    // A failure in the synonym query lands in the handler too, and the names found by then are
    // replaced by the written ones.
    resolveName(tableName, writer);
  } catch (const AbstractExceptionWithStatus&) {
    // A name the server cannot describe is taken as written.
    SqlStatement::splitQualifiedName(tableName, schema_, table_);
    // A name written without an owner is taken to be in the connection's current schema.
    if (schema_.empty()) schema_ = connection_->getCurrentSchema();
  }
}

std::string OracleTableOrganization::quotedName(const std::string& name) {
  // A name already in quotes is kept, so quoting twice changes nothing. The size test stops a lone
  // quote from counting as both the opening and the closing one.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name;
  return "\"" + name + "\"";
}

std::string OracleTableOrganization::quotedFullName() const {
  return quotedName(schema_) + "." + quotedName(table_);
}

// The owner and name of the object the text names, as the server describes it; a synonym is
// followed to its table.
void OracleTableOrganization::resolveName(const std::string& tableName,
                                          MessageWriterInterface* writer) {
  std::string qualifier;
  std::string name;
  SqlStatement::splitQualifiedName(tableName, qualifier, name);
  // Oracle takes quoted names as spelled and does not fold them to upper case, so the case that
  // splitQualifiedName returns decides which object is found.
  const std::string text = qualifier.empty() ? quotedName(name)
                                             : quotedName(qualifier) + "." + quotedName(name);
  OciServiceContext* context = connection_->getOciServiceContext();
  DescribeHandles handles(context);
  // Has to be set before the describe it governs; it lets the server find the name among the
  // public synonyms as well.
  uint8_t publicSynonyms = 1;
  context->attrSet(handles.describe, oci::kHandleDescribe, &publicSynonyms, 1,
                   kAttrDescribePublic, handles.error);
  // Type 0 leaves the kind open, since the name may be that of a table or of a synonym. The kind
  // is read back below.
  void* object = handles.describeAs(text, 0);
  std::string schema;
  std::string table;
  uint8_t kind = 0;
  context->attrGet(object, oci::kDescriptorParameter, schema, kAttrObjectSchema, handles.error);
  context->attrGet(object, oci::kDescriptorParameter, table, kAttrObjectName, handles.error);
  context->attrGet(object, oci::kDescriptorParameter, &kind, kAttrObjectType, handles.error);
  // The members are set only after all three attributes have been read, so a throw in between does
  // not leave the owner of one object with the name of another.
  schema_ = schema;
  table_ = table;
  // Only one step is followed: a synonym that points to another synonym ends at the second one. If
  // the look-up finds no row, the synonym's own owner and name stay.
  if (kind == kObjectSynonym) {
    SilentMessageWriter silent;
    translateSynonym(writer != nullptr ? *writer : silent);
  }
}

// Doubles single quotes so that a name can stand inside an SQL string literal: A'B becomes A''B.
// Use it for names compared as values in dictionary queries, and quotedName for names used as
// identifiers.
std::string OracleTableOrganization::literal(const std::string& name) {
  std::string text = name;
  StringHelper::replaceAll(text, "'", "''");
  return text;
}

// Returns the major version; minor may be null when the caller does not need it.
int32_t OracleTableOrganization::serverMajor(int32_t* minor) const {
  int32_t major = 0;
  int32_t second = 0;
  connection_->getOciServiceContext()->getServerMajorAndMinorVersionNumbers(&major, &second);
  if (minor != nullptr) *minor = second;
  return major;
}

// Runs a query and returns its whole result as text, one string per column. The byte offsets of
// the columns are worked out once from the record layout, then each record in the read buffer is
// cut up by them. Columns must have a fixed length and be either text or doubles; anything else
// raises an exception before the first row is read.
std::vector<std::vector<std::string>> OracleTableOrganization::queryRows(
    const std::string& sqlText, size_t columns, uint32_t rowsPerRead, bool onOwnConnection,
    const char* location, MessageWriterInterface& writer) {
  std::unique_ptr<Oci8ReadSqlStatement> statement(
      onOwnConnection ? new Oci8ReadSqlStatement(connection_->createConnection(), true)
                      : new Oci8ReadSqlStatement(connection_, false));
  // Set before execute and equal to the number of records the read buffer below can hold.
  statement->limitBindingBufferRecordCount(static_cast<int32_t>(rowsPerRead));
  statement->setSqlText(sqlText);
  statement->execute(writer);
  const RecordLayout layout(statement->getRecordLayout());
  const std::string tag = std::string("OracleTableOrganization::") + location;
  // Callers index the rows by fixed positions, such as row[6] in enumerateStorage. This one check
  // guards all of those accesses.
  if (static_cast<size_t>(layout.getNumberOfFields()) != columns) {
    throwRuntimeExceptionWithStatus("fieldsCount == columns", kOracleTableOrganizationSource,
                                    (tag + "_1").c_str());
  }
  struct Place {
    uint32_t indicator;  // offset of the null indicator, or UINT32_MAX
    uint32_t value;
    uint32_t length;
    bool text;
  };
  // A record holds its fields back to back, each with its indicator in front. With one-byte
  // indicators, a nullable text of 20 bytes has its indicator at 0 and its value at 1; a nullable
  // number after it has them at 21 and 22, and the record is 30 bytes long.
  std::vector<Place> places;
  uint32_t recordLength = 0;
  for (int32_t n = 1; n <= layout.getNumberOfFields(); ++n) {
    const FieldInformation& field = layout.getField(n);
    // One field of varying length would shift the fields behind it, and the offsets computed here
    // would hold for no more than one record.
    if (!field.getValueFormat()->isFixedLength()) {
      throwRuntimeExceptionWithStatus("fieldIsLengthFixed[count]", kOracleTableOrganizationSource,
                                      (tag + "_2").c_str());
    }
    Place place{UINT32_MAX, recordLength, field.getValueFormat()->getByteLength(),
                getValueType(*field.getValueFormat()) == 1};
    if (field.getNullIndicatorFormat() != nullptr) {
      if (!field.getNullIndicatorFormat()->isFixedLength()) {
        throwRuntimeExceptionWithStatus("isRecordFixedLength", kOracleTableOrganizationSource,
                                        (tag + "_3").c_str());
      }
      place.indicator = recordLength;
      place.value += field.getNullIndicatorFormat()->getByteLength();
      recordLength += field.getNullIndicatorFormat()->getByteLength();
    }
    // Everything that is not text is copied into a double below, so it must be exactly 8 bytes
    // long.
    if (!place.text && place.length != 8) {
      throwRuntimeExceptionWithStatus("numberIsDouble", kOracleTableOrganizationSource,
                                      (tag + "_2").c_str());
    }
    recordLength += place.length;
    places.push_back(place);
  }
  std::vector<std::vector<std::string>> rows;
  // Room for rowsPerRead whole records: 100 records of 30 bytes take 3000 bytes.
  std::vector<unsigned char> buffer(static_cast<size_t>(recordLength) * rowsPerRead);
  for (;;) {
    uint32_t used = 0;
    uint32_t count = 0;
    statement->readIntoBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()), used, count,
                              writer);
    // A read that brings no rows marks the end of the result.
    if (count == 0) break;
    for (uint32_t r = 0; r < count; ++r) {
      const unsigned char* record = buffer.data() + static_cast<size_t>(r) * recordLength;
      std::vector<std::string> row;
      for (const Place& place : places) {
        // An indicator byte of 0 means null. The column becomes an empty string, so callers cannot
        // tell null from blank text.
        if (place.indicator != UINT32_MAX && record[place.indicator] == 0) {
          row.emplace_back();
        } else if (place.text) {
          row.push_back(rightTrimmed(reinterpret_cast<const char*>(record) + place.value,
                                     place.length));
        } else {
          double value = 0;
          // Copied rather than read through a pointer, because the offset need not be a multiple
          // of 8, as with 22 in a 30-byte record.
          std::memcpy(&value, record + place.value, sizeof value);
          // The fraction is dropped towards zero, 3.9 giving "3" and -3.9 giving "-3", so that
          // number() gets plain digits.
          row.push_back(std::to_string(static_cast<long long>(std::trunc(value))));
        }
      }
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// Replaces schema_ and table_ by the owner and name the synonym stands for. When no synonym of
// that owner is found, it answers false and leaves both unchanged.
bool OracleTableOrganization::translateSynonym(MessageWriterInterface& writer) {
  const auto rows = queryRows("SELECT owner, table_owner, table_name FROM all_synonyms WHERE "
                              "synonym_name = '" + literal(table_) + "' AND (owner = '" +
                                  literal(schema_) + "')",
                              SYNONYM_COLUMNS, 10, true, "translateSynonym", writer);
  if (rows.empty()) return false;
  const std::vector<std::string>* taken = &rows.back();
  for (const auto& row : rows) {
    if (row[0] != "PUBLIC") {
      taken = &row;
      break;
    }
  }
  schema_ = (*taken)[1];
  table_ = (*taken)[2];
  return true;
}

void OracleTableOrganization::describeTable(MessageWriterInterface&) {
  // The server is asked once per object; the answers are kept, so later changes to the table are
  // not noticed.
  if (described_) return;
  OciServiceContext* context = connection_->getOciServiceContext();
  DescribeHandles handles(context);
  // Asks for a table explicitly, unlike resolveName, so schema_ and table_ must already name the
  // table and not a synonym.
  void* table = handles.describeAs(quotedFullName(), kObjectTable);
  uint8_t clustered = 0;
  uint8_t indexOnly = 0;
  uint8_t partitioned = 0;
  context->attrGet(table, oci::kDescriptorParameter, &clustered, kAttrClustered, handles.error);
  context->attrGet(table, oci::kDescriptorParameter, &indexOnly, kAttrIndexOnly, handles.error);
  context->attrGet(table, oci::kDescriptorParameter, &partitioned, kAttrPartitioned,
                   handles.error);
  context->attrGet(table, oci::kDescriptorParameter, &segmentHeader_, kAttrSegmentHeader,
                   handles.error);
  context->attrGet(table, oci::kDescriptorParameter, &tablespaceNumber_, kAttrTablespace,
                   handles.error);
  clustered_ = clustered != 0;
  indexOnly_ = indexOnly != 0;
  partitioned_ = partitioned != 0;
  // Set last, so that a describe that throws is tried again on the next call.
  described_ = true;
}

// Like the two queries after it, answers from the stored flags; only the first of them to be
// called goes to the server and can fail there.
bool OracleTableOrganization::isClustered(MessageWriterInterface& writer) {
  describeTable(writer);
  return clustered_;
}

bool OracleTableOrganization::isIndexOrganized(MessageWriterInterface& writer) {
  describeTable(writer);
  return indexOnly_;
}

bool OracleTableOrganization::isPartitioned(MessageWriterInterface& writer) {
  describeTable(writer);
  return partitioned_;
}

// Reads the SYS base tables directly, so the connection's user needs the right to select from
// them. Entries are sorted by segcol# and not by col#, so callers must not take an entry's index
// for its col#.
void OracleTableOrganization::getColumnOrder(std::vector<OracleColumnOrderEntry>& order,
                                             MessageWriterInterface& writer) {
  order.clear();
  const auto rows = queryRows(
      "SELECT  c.segcol#, c.col#, c.name FROM sys.col$ c, sys.obj$ o, sys.user$ u WHERE "
      "c.obj# = o.obj# AND o.owner# = u.user# AND u.name = '" + literal(schema_) +
          "' AND o.name = '" + literal(table_) + "' ORDER by c.segcol#",
      ORDER_COLUMNS, 100, true, "getColumnOrder", writer);
  order.reserve(rows.size());
  for (const auto& row : rows) {
    order.push_back(OracleColumnOrderEntry{number(row[0]), number(row[1]), row[2]});
  }
}

// Collects the table's segments, then the datafiles of their tablespaces, and lastly marks the
// segments as bigfile or automatically managed. The order matters: datafiles are chosen by the
// segments found, and the bigfile mark is derived from the chosen datafiles. Both lists are
// emptied first, so after an exception they may be partly filled.
void OracleTableOrganization::enumerateStorage(
    std::vector<OracleTableSegment>& segments,
    std::vector<std::unique_ptr<OracleDatafile>>& datafiles, MessageWriterInterface& writer) {
  segments.clear();
  datafiles.clear();
  // A partitioned table gives one row for each partition, so several segments may share a
  // tablespace.
  for (const auto& row : queryRows(
           "SELECT header_file,relative_fno,header_block,tablespace_name,tablespace_id,blocksize,"
           "segment_flags FROM sys.sys_dba_segs WHERE segment_name = '" + literal(table_) +
               "' AND owner = '" + literal(schema_) +
               "' AND (segment_type = 'TABLE' OR segment_type = 'TABLE PARTITION')",
           SEGMENT_COLUMNS, 100, true, "enumSegments", writer)) {
    OracleTableSegment segment;
    segment.setHeaderFile(number(row[0]));
    segment.setRelativeFileNumber(number(row[1]));
    segment.headerBlock(number(row[2]));
    segment.setTablespaceName(row[3]);
    segment.setTablespaceNumber(number(row[4]));
    segment.setBlockSize(number(row[5]));
    segment.setSegmentFlags(number(row[6]));
    segments.push_back(segment);
  }
  // The view lists the datafiles of the whole database; those in tablespaces without a segment of
  // this table are dropped below.
  for (const auto& row : queryRows("SELECT file#, rfile#, ts#, block_size, name FROM v$datafile",
                                   DATAFILE_COLUMNS, 100, true, "enumDatafiles", writer)) {
    const int32_t tablespace = number(row[2]);
    bool used = false;
    for (const OracleTableSegment& segment : segments) {
      used = used || segment.getTablespaceNumber() == tablespace;
    }
    if (!used) continue;
    datafiles.push_back(std::make_unique<OracleDatafile>(number(row[0]), number(row[1]),
                                                         tablespace, number(row[3]), row[4]));
  }
  // A relative file number of 1024 or more marks a bigfile tablespace, which must then have
  // exactly one datafile, numbered 1024. Files 5 and 6 give false and a single 1024 gives true,
  // while 1024 together with 7, or a single 1025, raises the exception.
  for (OracleTableSegment& segment : segments) {
    int32_t files = 0;
    bool bigfile = false;
    bool bad = false;
    for (const auto& datafile : datafiles) {
      if (datafile->getTablespaceNumber() != segment.getTablespaceNumber()) continue;
      ++files;
      if (datafile->getRelativeFileNumber() >= 1024) {
        bigfile = true;
        bad = bad || datafile->getRelativeFileNumber() != 1024;
      }
    }
    if (bad || (bigfile && files != 1)) {
      throwRuntimeExceptionWithStatus("bigfileTablespaceHasOneDatafile1024",
                                      kOracleTableOrganizationSource,
                                      "\"OracleTableOrganization::markBigfileSegments\"");
    }
    segment.setBigfile(bigfile);
  }
  // Oracle 8 has no automatic segment space management and lacks the column queried here, so its
  // segments keep their default.
  if (serverMajor() > 8) {
    for (const auto& row : queryRows(
             "SELECT tablespace_name FROM dba_tablespaces WHERE segment_space_management = 'AUTO'",
             TABLESPACE_COLUMNS, 100, true, "setSegmentSpaceManagementType", writer)) {
      for (OracleTableSegment& segment : segments) {
        // Matched by name, as this query does not return tablespace numbers. Both names went
        // through the same trimming in queryRows.
        if (segment.getTablespaceName() == row[0]) segment.setAutoSegmentSpaceManagement(true);
      }
    }
  }
}

// One such segment is enough; an empty list gives false. The marks are set by enumerateStorage, so
// pass segments that it has filled.
bool OracleTableOrganization::usesAutoSegmentSpaceManagement(
    const std::vector<OracleTableSegment>& segments) {
  for (const OracleTableSegment& segment : segments) {
    if (segment.usesAutoSegmentSpaceManagement()) return true;
  }
  return false;
}

bool OracleTableOrganization::returnsRows(const std::string& sqlText,
                                          MessageWriterInterface& writer) {
  // The query must select exactly one column, of a kind that queryRows accepts. Its value does not
  // matter, and the result is read to its end, one row at a time.
  return !queryRows(sqlText, 1, 1, true, "returnsRows", writer).empty();
}

// The answer holds only for the moment of the query: another session may change a block right
// after it. The view knows objects by their data object number, hence the inner select that finds
// it from owner and name.
bool OracleTableOrganization::hasDirtyBuffers(MessageWriterInterface& writer) {
  return returnsRows(
      "select 1 from v$bh where (class# = 1 or class# = 4) and dirty = 'Y' and         objd in "
      "(select data_object_id from all_objects where data_object_id is not null and          "
      "        object_name='" + literal(table_) + "' and owner='" + literal(schema_) + "')",
      writer);
}

bool OracleTableOrganization::hasEncryptedColumns(const std::vector<std::string>& columns,
                                                  MessageWriterInterface& writer) {
  int32_t minor = 0;
  const int32_t major = serverMajor(&minor);
  // Column encryption came with Oracle 10.2, so 10.1 is answered false without a query, while 10.2
  // and 11.1 go on. An empty column list also ends here, as it would leave empty parentheses in
  // the condition.
  if (columns.empty() || major < 10 || (major == 10 && minor < 2)) return false;
  std::string text = "select 1 from DBA_ENCRYPTED_COLUMNS where OWNER = '" + literal(schema_) +
                     "' and TABLE_NAME = '" + literal(table_) + "' and ( ";
  // Columns A and B give: COLUMN_NAME = 'A' or COLUMN_NAME = 'B'. The parentheres around the list
  // keep the owner and table conditions in force for every alternative.
  for (size_t i = 0; i < columns.size(); ++i) {
    text += (i == 0 ? "COLUMN_NAME = '" : " or COLUMN_NAME = '") + literal(columns[i]) + "'";
  }
  return returnsRows(text + " )", writer);
}

bool OracleTableOrganization::isTablespaceEncrypted(const std::vector<OracleTableSegment>& segments,
                                                    MessageWriterInterface& writer) {
  // Tablespace encryption starts with Oracle 11; earlier servers do not have the view.
  if (serverMajor() <= 10) return false;
  // Tablespaces already asked about, so that a table with 1000 partitions in 2 tablespaces causes
  // at most 2 queries. The first encrypted one ends the search.
  std::vector<int32_t> asked;
  for (const OracleTableSegment& segment : segments) {
    const int32_t number = segment.getTablespaceNumber();
    bool seen = false;
    for (int32_t n : asked) seen = seen || n == number;
    if (seen) continue;
    asked.push_back(number);
    if (returnsRows("select 1 from V$ENCRYPTED_TABLESPACES where TS#='" + std::to_string(number) +
                        "'",
                    writer)) {
      return true;
    }
  }
  return false;
}

// Kind 1 counts unique indexes only; any other value counts every index on the table. A failing
// query is answered false, so false means that no index was found, not that there is none.
bool OracleTableOrganization::hasIndex(int32_t kind, MessageWriterInterface& writer) {
  std::string text = "select TABLE_NAME from ALL_INDEXES where TABLE_NAME='" + literal(table_) +
                     "' AND TABLE_OWNER='" + literal(schema_) + "'";
  if (kind == 1) text += " AND UNIQUENESS='UNIQUE'";
  try {
    return returnsRows(text, writer);
  } catch (const AbstractExceptionWithStatus&) {
    return false;
  }
}

void OracleTableOrganization::getPartitionNames(std::vector<std::string>& names,
                                                MessageWriterInterface&) {
  // Found names are added behind those already in names, which is not cleared. The query has no
  // ORDER BY, so callers must not rely on the order of the partitions.
  std::vector<std::string> found;
  connection_->queryTextColumn(
      "select partition_name from all_tab_partitions where         table_name = '" +
          literal(table_) + "' and table_owner = '" + literal(schema_) + "'",
      found, true);
  names.insert(names.end(), found.begin(), found.end());
}

std::string OracleTableOrganization::getPrimaryKeyConstraintName(MessageWriterInterface&) {
  std::vector<std::string> found;
  connection_->queryTextColumn("select CONSTRAINT_NAME from ALL_CONSTRAINTS where TABLE_NAME='" +
                                   literal(table_) + "' AND OWNER='" + literal(schema_) +
                                   "' and CONSTRAINT_TYPE='P'",
                               found, false);
  // Oracle allows one primary key per table, so a second row means that the look-up itself went
  // wrong. A table without a primary key gives an empty string.
  if (found.size() > 1) {
    throwRuntimeExceptionWithStatus("primaryKeyConstraints <= 1", kOracleTableOrganizationSource,
                                    "OracleTableOrganization::getPrimaryKeyConstraintName");
  }
  return found.empty() ? std::string() : found.front();
}

void OracleTableOrganization::getPrimaryKeyColumns(std::vector<std::string>& names,
                                                   MessageWriterInterface& writer) {
  const std::string constraint = getPrimaryKeyConstraintName(writer);
  // Without a primary key, names is left as it was; otherwise the columns are added behind its
  // present entries.
  if (constraint.empty()) return;
  std::vector<std::string> found;
  connection_->queryTextColumn("select COLUMN_NAME from ALL_IND_COLUMNS where TABLE_NAME='" +
                                   literal(table_) + "' AND TABLE_OWNER='" + literal(schema_) +
                                   "' and INDEX_NAME='" + literal(constraint) + "'",
                               found, false);
  names.insert(names.end(), found.begin(), found.end());
}
