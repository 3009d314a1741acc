// A large-object value of an ODBC or DB2 column, moved in pieces of 32768 bytes: read out of
// the current row with the statement's getData, written into a data-at-execution parameter with
// paramData and putData. The statement and the source (column, row and C type of the value) are
// attached by the bind layer and not owned. DBMS failures are recorded (getLastError) and
// answered false, never thrown.
#pragma once

#include <cstdint>

#include "common/DatabaseIo/DatabaseLOBObject.h"

class CLIStatementWithExceptions;

// Where a large-object value being read lies.
struct OdbcLobSource {
  int32_t column = 0;  // from 1
  int32_t row = 0;     // within the fetched rows; only 0 can be read
  int32_t cType = 0;   // the ODBC C type it is read as
};

class OdbcLOBObject : public DatabaseLOBObject {
 public:
  static constexpr uint32_t kPieceSize = 32768;

  OdbcLOBObject() = default;
  OdbcLOBObject(const OdbcLOBObject& other) = default;
  ~OdbcLOBObject() override = default;

  void setStatement(CLIStatementWithExceptions* statement) { statement_ = statement; }
  void setSource(const OdbcLobSource* source) { source_ = source; }
  // 0 binary, 1 character, 2 wide character: the bytes the driver appends to a full piece.
  void setTerminatorWidth(int32_t width) { terminatorWidth_ = width; }
  uint32_t getPieceSize() const { return kPieceSize; }

  // Takes the address of the value's source (a bind buffer's reference to a large-object
  // column of the current row).
  void setReference(const char* reference, std::uint32_t length) override;
  std::uint32_t getTransferSize() const override { return kPieceSize; }
  // Mode 1 reads the current row's value; any other mode positions on the parameter that
  // waits for data.
  bool open(int mode) override;
  bool close() override;
  bool read(void* buffer, std::uint32_t size, std::uint32_t& count) override;
  bool write(const void* buffer, std::uint32_t size, std::uint32_t& count) override;
  LOBObject* clone() const override { return new OdbcLOBObject(*this); }
  bool isSameKind(const LOBObject* other) const override;
  // Not supported by database large objects: an internal error.
  bool reservedOperation3() const override;
  // Fills this object (opened for writing) with the whole value of another (read); a source
  // that cannot be opened writes nothing and fails with the source's error.
  bool copyFrom(LOBObject* other) override;

 private:
  CLIStatementWithExceptions* statement_ = nullptr;  // not owned
  const OdbcLobSource* source_ = nullptr;            // not owned
  int32_t terminatorWidth_ = 0;
};
