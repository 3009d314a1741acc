// The objects of the outside SAP wrapper library ("VHSap7xDriver_64", entry points
// getSapCLIEnvironment and deleteSapCLIEnvironment): the environment, one connection object per
// logon and one function object per call of a function module. Nothing above
// SapCLIEnvironmentWithExceptions calls them.
//
// Texts that cross this boundary are SAP texts: bytes in the environment's text encoding
// (getTextEncoding), and the texts the engine sends end with two zero bytes. A checked
// operation answers a new SapCLIErrorInformation (deleted by the engine) or null. The order of
// the virtual operations is the objects' binary interface: do not reorder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The error record of a checked operation.
class SapCLIErrorInformation {
 public:
  // Kind 1: a logon failure that may name a system the configuration file does not define.
  static constexpr int32_t kLogonKind = 1;

  SapCLIErrorInformation(int32_t kind, const std::string& message, const std::string& location)
      : kind_(kind), message_(message), location_(location) {}
  int32_t getKind() const { return kind_; }
  // The SAP error text, in the SAP text encoding.
  const std::string& getMessage() const { return message_; }
  const std::string& getLocation() const { return location_; }

 private:
  int32_t kind_;
  std::string message_;
  std::string location_;
};

// One field of a structure or table parameter (88 bytes); the parameter record extends it.
// Texts are SAP texts owned by the function object.
struct SapFieldDescription {
  uint32_t nodeNumber = 0;  // from 1, unique within the module; 0 is the module itself
  uint32_t reserved0 = 0;
  const std::string* name = nullptr;
  const std::string* secondText = nullptr;
  int32_t typeCode = 0;  // the codes of SapDataType; 6 a table
  uint32_t reserved1 = 0;
  const std::string* typeName = nullptr;
  int32_t length = 0;         // given to the column format (bytes of the value)
  int32_t sapTextLength = 0;  // the length in the SAP text representation
  uint64_t reserved2 = 0;
  int32_t decimals = 0;
  uint32_t reserved3 = 0;
  std::vector<SapFieldDescription> fields;  // of a structure or a table, in order
};

// One top-level parameter (direction 1 import, 2 export, 3 changing, 7 tables).
struct SapParameterDescription : SapFieldDescription {
  int32_t direction = 0;
  unsigned char optional = 0;
  const std::string* furtherText = nullptr;
};

static_assert(sizeof(SapFieldDescription) == 88, "field records are 88 bytes");
static_assert(offsetof(SapFieldDescription, typeCode) == 24, "field record layout");
static_assert(offsetof(SapFieldDescription, decimals) == 56, "field record layout");
static_assert(offsetof(SapFieldDescription, fields) == 64, "field record layout");
// Direction at 88, optional flag at 92, further text at 96.
static_assert(sizeof(SapParameterDescription) == 104, "parameter record layout");

// Where the rows of a call go: the row length and, within a row, the offsets of the first
// column's 4-byte length-and-indicator slot and of its data. The slots of the further columns
// follow the first one's, 4 bytes each; the data of each column follows the one before, in the
// width its value format has.
struct SapRowDescription {
  uint32_t rowLength = 0;
  uint32_t indicatorOffset = 0;
  uint32_t dataOffset = 0;
};

// One import value (or several) per node number: its converted bytes.
struct SapMemoryLocation {
  const unsigned char* start = nullptr;
  uint64_t length = 0;
};

// One entry per node number: how many values the node gets (0 one value), whether they are of
// fixed length, and their common converted length or the address of their start offsets.
struct SapImportValueInformation {
  uint32_t valueCount = 0;
  unsigned char fixedLength = 0;
  unsigned char reserved[3] = {0, 0, 0};
  union {
    uint32_t convertedLength;
    uint32_t* startOffsets;
  };
};
static_assert(sizeof(SapMemoryLocation) == 16, "memory location entries are 16 bytes");
static_assert(sizeof(SapImportValueInformation) == 16, "value entries are 16 bytes");

class SapCLIFunction {
 public:
  virtual ~SapCLIFunction() = default;
  virtual SapCLIErrorInformation* setFunctionName(const std::string& name) = 0;
  // The top-level parameter records (owned by the function object) and the highest node number.
  virtual SapCLIErrorInformation* getParameterDescriptions(
      const std::vector<SapParameterDescription*>*& parameters, int32_t& count) = 0;
  // The records whose leaves (depth first) make the columns of the delivered rows.
  virtual SapCLIErrorInformation* defineRowLayout(
      const std::vector<const SapFieldDescription*>& records,
      const SapRowDescription& row) = 0;
  virtual SapRowDescription describeRow(uint32_t rowLength, uint32_t indicatorOffset,
                                        uint32_t dataOffset) = 0;
  virtual SapCLIErrorInformation* getRowCount(unsigned char& flag, int32_t& count) = 0;
  // Calls the module with the import values: per node number its memory location and value
  // information (both arrays as long as the highest node number + 1).
  virtual SapCLIErrorInformation* callFunction(const SapMemoryLocation* values,
                                               const SapImportValueInformation* counts) = 0;
  virtual SapCLIErrorInformation* endOfRows() = 0;
  // Writes up to freeRows rows of the layout at row; count tells how many (0 at the end).
  virtual SapCLIErrorInformation* fetchRows(unsigned char* row, int32_t freeRows,
                                            int32_t& count) = 0;
  virtual SapCLIErrorInformation* endCalls() = 0;
};

class SapCLIConnection {
 public:
  virtual ~SapCLIConnection() = default;
  virtual SapCLIErrorInformation* open() = 0;
  virtual SapCLIErrorInformation* connect(const std::string& system, const std::string& client,
                                          const std::string& user,
                                          const std::string& password) = 0;
  virtual SapCLIErrorInformation* disconnect() = 0;
  virtual SapCLIFunction* createFunctionObject(bool flag) = 0;
};

class SapCLIEnvironment {
 public:
  virtual ~SapCLIEnvironment() = default;
  virtual void startEnvironment() = 0;
  // An EncodingEnum id; never 7 (the locale's).
  virtual int32_t getTextEncoding() = 0;
  virtual bool isEnvironmentReady() = 0;
  virtual SapCLIErrorInformation* setConfigurationDirectory(const std::string& directory) = 0;
  virtual void getConfigurationFileName(std::string& name) = 0;
  virtual SapCLIConnection* createConnectionObject() = 0;
};
