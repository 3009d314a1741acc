// What the Oracle readers and the direct read ask of a table's dictionary entries: its owner
// and name (a private synonym followed to its table), whether it is clustered, index-organized
// or partitioned, its partitions and primary key, its indexes, and the physical facts of the
// direct read: the stored column order, the segments with their datafiles, the tablespaces of
// automatic segment space management, blocks still dirty in the buffer cache, encryption.
//
// Names are split at the last "." (a missing owner is the connection's current schema); quotes
// in them are doubled inside the query literals. Every dictionary query except the primary-key
// ones runs on a connection of its own; numbers arrive as texts or as 8-byte doubles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/DatabaseIo/Oracle/OracleDatafile.h"

class DatabaseConnection;
class MessageWriterInterface;
class Oci8DatabaseConnection;

// One stored column: its segment column number, its column number (0 for a hidden column) and
// its name, in the order the row pieces store them.
struct OracleColumnOrderEntry {
  int32_t segmentColumn = 0;
  int32_t column = 0;
  std::string name;
};

class OracleTableOrganization {
 public:
  // Columns of the dictionary readers' queries: synonyms, column order, segments, datafiles
  // and tablespaces.
  static constexpr size_t SYNONYM_COLUMNS = 3;
  static constexpr size_t ORDER_COLUMNS = 3;
  static constexpr size_t SEGMENT_COLUMNS = 7;
  static constexpr size_t DATAFILE_COLUMNS = 5;
  static constexpr size_t TABLESPACE_COLUMNS = 1;

  // Resolves the name as the server describes it (a synonym followed to its table); a name it
  // cannot describe is split at its last "." (a missing owner is the current schema). writer
  // takes the messages of a synonym lookup.
  OracleTableOrganization(DatabaseConnection* connection, const std::string& tableName,
                          MessageWriterInterface* writer = nullptr);

  const std::string& getSchemaName() const { return schema_; }
  const std::string& getTableName() const { return table_; }
  // "<schema>.<table>" as the messages name the table.
  std::string getQualifiedName() const { return schema_ + "." + table_; }
  // "\"<schema>\".\"<table>\"".
  std::string quotedFullName() const;
  // The segment header's block address and the tablespace number the describe gives.
  uint32_t getSegmentHeaderAddress(MessageWriterInterface& writer) {
    describeTable(writer);
    return segmentHeader_;
  }
  uint32_t getTablespaceNumber(MessageWriterInterface& writer) {
    describeTable(writer);
    return tablespaceNumber_;
  }

  bool isClustered(MessageWriterInterface& writer);
  bool isIndexOrganized(MessageWriterInterface& writer);
  bool isPartitioned(MessageWriterInterface& writer);
  // The stored columns in ascending segment column number; the table is sized by the rows.
  void getColumnOrder(std::vector<OracleColumnOrderEntry>& order, MessageWriterInterface& writer);
  // The table's segments in the dictionary's order and the datafiles of their tablespaces;
  // bigfile and ASSM marks set. A dictionary the direct read cannot trust (a bigfile tablespace
  // of several datafiles or whose relative file number is not 1024) is an internal-error
  // exception.
  void enumerateStorage(std::vector<OracleTableSegment>& segments,
                        std::vector<std::unique_ptr<OracleDatafile>>& datafiles,
                        MessageWriterInterface& writer);
  static bool usesAutoSegmentSpaceManagement(const std::vector<OracleTableSegment>& segments);
  bool hasDirtyBuffers(MessageWriterInterface& writer);
  bool hasEncryptedColumns(const std::vector<std::string>& columns,
                           MessageWriterInterface& writer);
  // Whether any tablespace of the segments is encrypted (servers 11 and later).
  bool isTablespaceEncrypted(const std::vector<OracleTableSegment>& segments,
                             MessageWriterInterface& writer);
  // Appends the table's partition names in the order the dictionary gives them.
  void getPartitionNames(std::vector<std::string>& names, MessageWriterInterface& writer);
  // The name of the table's primary-key constraint; empty when it has none. Two constraint
  // rows are a dictionary the table cannot be keyed by: RuntimeExceptionWithStatus.
  std::string getPrimaryKeyConstraintName(MessageWriterInterface& writer);
  // Appends the primary key's columns in the order the dictionary gives them.
  void getPrimaryKeyColumns(std::vector<std::string>& names, MessageWriterInterface& writer);
  // kind 0: any index; 1: a unique index. A failed query counts as no index.
  bool hasIndex(int32_t kind, MessageWriterInterface& writer);
  // A name as the inside of a query's string literal.
  static std::string literal(const std::string& name);

  // The rows of a query, every value a text without trailing blanks (a number in decimal, a
  // null empty); a result of another column count than columns is an internal-error exception
  // tagged with location.
  std::vector<std::vector<std::string>> queryRows(const std::string& sqlText, size_t columns,
                                                  uint32_t rowsPerRead, bool onOwnConnection,
                                                  const char* location,
                                                  MessageWriterInterface& writer);

 private:
  class DescribeHandles;
  void resolveName(const std::string& tableName, MessageWriterInterface* writer);
  // Describes the table once: its kind, segment header and tablespace.
  void describeTable(MessageWriterInterface& writer);
  static std::string quotedName(const std::string& name);
  bool translateSynonym(MessageWriterInterface& writer);
  bool returnsRows(const std::string& sqlText, MessageWriterInterface& writer);
  int32_t serverMajor(int32_t* minor = nullptr) const;

  Oci8DatabaseConnection* connection_;  // not owned
  std::string schema_;
  std::string table_;
  bool described_ = false;
  bool clustered_ = false;
  bool indexOnly_ = false;
  bool partitioned_ = false;
  uint32_t segmentHeader_ = 0;
  uint32_t tablespaceNumber_ = 0;
};
