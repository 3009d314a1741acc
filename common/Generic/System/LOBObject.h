// A large object: a character or raw-byte value too big to travel inside a record.
//
// The value lives elsewhere (a local or remote file, a database); the record carries a reference
// text. Every kind answers this one interface, so that conversions, functions and stages open,
// read, write, copy and compare large objects without knowing their kind. The file and database
// families give the reserved and kind-specific operations and the flag their own meaning; an
// operation a family does not provide stops the process with that family's source and line.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/Utilities/EncodingEnum.h"

class LOBObject {
 public:
  virtual ~LOBObject() {}

  // Last failure of this object: its text and code; returns the code.
  virtual int getLastError(std::string& text, int& code) const = 0;
  // Sets the reference (for files: the file name, made absolute against the object's directory).
  virtual void setReference(const char* reference, std::uint32_t length) = 0;
  virtual void reservedOperation1() = 0;
  // The value's character encoding (7 for the database kinds).
  virtual EncodingEnum getEncoding() const = 0;
  virtual void reservedOperation2() = 0;
  virtual void setEncoding(EncodingEnum encoding) = 0;
  // Size of the transfer buffer (32768 for the file kinds).
  virtual std::uint32_t getTransferSize() const = 0;
  // Prepares the value for reading (1) or writing (2).
  virtual bool open(int mode) = 0;
  virtual bool close() = 0;
  virtual bool isOpen() const = 0;
  // Reads the next bytes; count 0 at the end.
  virtual bool read(void* buffer, std::uint32_t size, std::uint32_t& count) = 0;
  // Appends bytes.
  virtual bool write(const void* buffer, std::uint32_t size, std::uint32_t& count) = 0;
  // A copy of the same kind, owned by the caller.
  virtual LOBObject* clone() const = 0;
  virtual bool isSameKind(const LOBObject* other) const = 0;
  virtual bool isFileObject() const = 0;
  // File kinds: true unless the encoding is 7 (process locale) or 9 (default ASCII).
  virtual bool hasExplicitEncoding() const = 0;
  virtual bool hasSameEncoding(const LOBObject* other) const = 0;
  virtual bool reservedOperation3() const = 0;
  virtual bool getKindFlag() const = 0;
  virtual void setKindFlag(bool flag) = 0;
  // File kinds: a new reference from the object's prefix and a 10-digit number.
  virtual bool makeReference(std::string& reference, long number) = 0;
  // The families' own queries (which the large-object converter asks in a fixed order).
  virtual bool kindSpecificOperation1() const = 0;
  virtual bool kindSpecificOperation2(const LOBObject* other) const = 0;
  // File kinds: true unless the other is a file object with the same reference.
  virtual bool differsFrom(const LOBObject* other) const = 0;
  virtual std::string getFullReference() const = 0;
  virtual std::string getShortName() const = 0;
  virtual bool isSameStorage(const LOBObject* other) const = 0;
  // Copies the other object's whole value into this one through the transfer buffer.
  virtual bool copyFrom(LOBObject* other) = 0;
  virtual void setLastError(const char* text, int code) = 0;
  // A buffer of getTransferSize bytes, made on first use and kept by the object.
  virtual void getTransferBuffer(void*& address, std::uint32_t& size) = 0;
};

// Plain-function forms for the engine's procedural modules; each forwards to the operation.
int lobobject_is_same_kind(const LOBObject* object, const LOBObject* other);
int lobobject_has_explicit_encoding(const LOBObject* object);
int lobobject_has_same_encoding(const LOBObject* object, const LOBObject* other);
void lobobject_set_encoding(LOBObject* object, int encoding);
void lobobject_set_flag(LOBObject* object, int flag);
int lobobject_get_flag(const LOBObject* object);
