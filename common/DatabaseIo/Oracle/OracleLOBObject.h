// A large-object value of an Oracle column, reached through its locator: OracleInternalLOBObject
// reads and writes CLOB and BLOB values, OracleExternalLOBObject reads BFILE values. Data moves
// in pieces of four chunks (32768 bytes when the chunk size is not known) through the object's
// transfer buffer. The connection and its error handle are the object's; the locator belongs to
// the bind buffer row being read or written.
//
// Client failures of open, close, write, the chunk query and locator release are recorded as
// the last error and answered false; a failed read raises 1224. Misuse stops with an internal
// error.
#pragma once

#include <cstdint>

#include "common/DatabaseIo/DatabaseLOBObject.h"

class Oci8DatabaseConnection;
class DatabaseConnection;

class OracleLOBObject : public DatabaseLOBObject {
 public:
  OracleLOBObject() = default;
  // Closes the object and frees its error handle.
  ~OracleLOBObject() override;

  // The locator is given as the bytes of its pointer.
  void setReference(const char* reference, std::uint32_t length) override;
  void setLocator(void* locator) { locator_ = locator; }
  void* getLocator() const { return locator_; }
  bool close() override;
  bool read(void* buffer, std::uint32_t size, std::uint32_t& count) override;
  bool isSameKind(const LOBObject* other) const override;
  bool reservedOperation3() const override;

  // Once, with an Oracle connection (internal errors otherwise): allocates the error handle.
  void setConnection(DatabaseConnection* connection);
  Oci8DatabaseConnection* getConnection() const { return connection_; }
  void* getErrorHandle() const { return errorHandle_; }
  void setCharacterSetId(uint16_t id) { characterSetId_ = id; }
  uint16_t getCharacterSetId() const { return characterSetId_; }
  void setCharacterSetForm(uint8_t form) { characterSetForm_ = form; }
  uint8_t getCharacterSetForm() const { return characterSetForm_; }
  uint32_t getNextPieceOffset() const { return nextPieceOffset_; }

 protected:
  OracleLOBObject(const OracleLOBObject& other);
  // Mode 1 read only, 2 read-write.
  bool openLocator(int mode);
  void recordFailure(const class AbstractExceptionWithStatus& failure);

  Oci8DatabaseConnection* connection_ = nullptr;  // not owned
  void* locator_ = nullptr;                       // not owned
  void* errorHandle_ = nullptr;                   // owned
  uint16_t characterSetId_ = 0;
  uint8_t characterSetForm_ = 0;
  uint32_t nextPieceOffset_ = 1;
};

class OracleInternalLOBObject : public OracleLOBObject {
 public:
  OracleInternalLOBObject() = default;
  ~OracleInternalLOBObject() override = default;

  // 4 x the locator's chunk size; 32768 when the query fails.
  std::uint32_t getTransferSize() const override;
  bool open(int mode) override;
  bool write(const void* buffer, std::uint32_t size, std::uint32_t& count) override;
  LOBObject* clone() const override { return new OracleInternalLOBObject(*this); }
  bool copyFrom(LOBObject* other) override;
  // Frees a locator through the connection's context (descriptor type 50).
  void freeLocator(void* locator);

 protected:
  OracleInternalLOBObject(const OracleInternalLOBObject& other) = default;
};

class OracleExternalLOBObject : public OracleLOBObject {
 public:
  OracleExternalLOBObject() = default;
  ~OracleExternalLOBObject() override = default;

  std::uint32_t getTransferSize() const override { return 32768; }
  // Read only: any other mode is an internal error.
  bool open(int mode) override;
  bool write(const void* buffer, std::uint32_t size, std::uint32_t& count) override;
  LOBObject* clone() const override { return new OracleExternalLOBObject(*this); }
  bool copyFrom(LOBObject* other) override;

 protected:
  OracleExternalLOBObject(const OracleExternalLOBObject& other) = default;
};
