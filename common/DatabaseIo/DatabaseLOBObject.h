// The common base of the large objects that live in a database (the Oracle and ODBC large
// objects). It keeps what every database shares: the last error, the open flag, the flag of the
// engine's layout code, the fixed encoding 7 (the locale's), a transfer buffer made on first
// use, and the refusal of the operations only file large objects have. The DBMS classes add the
// transfer itself: attach, open, read, write, close, copy, clone and the class test.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/System/LOBObject.h"

class DatabaseLOBObject : public LOBObject {
 public:
  DatabaseLOBObject() = default;
  // Copies the flags, the last error and the transfer buffer's size; a source that has a
  // transfer buffer gives the copy one of its own (its content is not copied).
  DatabaseLOBObject(const DatabaseLOBObject& other);
  DatabaseLOBObject& operator=(const DatabaseLOBObject&) = delete;
  ~DatabaseLOBObject() override;

  int getLastError(std::string& text, int& code) const override;
  EncodingEnum getEncoding() const override { return static_cast<EncodingEnum>(7); }
  void setEncoding(EncodingEnum encoding) override;
  bool isOpen() const override { return open_; }
  bool isFileObject() const override { return false; }
  bool hasExplicitEncoding() const override;
  bool hasSameEncoding(const LOBObject* other) const override {
    return getEncoding() == other->getEncoding();
  }
  bool getKindFlag() const override { return kindFlag_; }
  void setKindFlag(bool flag) override { kindFlag_ = flag; }
  void setLastError(const char* text, int code) override;
  // The buffer of getTransferSize bytes, made on the first call and kept.
  void getTransferBuffer(void*& address, std::uint32_t& size) override;

  // The operations of file large objects: refused.
  void reservedOperation1() override;
  void reservedOperation2() override;
  bool makeReference(std::string& reference, long number) override;
  bool kindSpecificOperation1() const override { return false; }
  bool kindSpecificOperation2(const LOBObject* other) const override { return true; }
  bool differsFrom(const LOBObject* other) const override { return false; }
  std::string getFullReference() const override;
  std::string getShortName() const override;
  bool isSameStorage(const LOBObject* other) const override { return false; }

 protected:
  // Used by the DBMS classes' open and close.
  void setOpen(bool open) { open_ = open; }
  // Moves the other (open for reading) object's value into this one (open for writing) through
  // the transfer buffer, to the other's end: false at the first failure, a read's failure taken
  // over as this object's. *written counts the bytes written.
  bool pumpFrom(LOBObject* other, std::uint64_t* written);

 private:
  bool open_ = false;
  std::string lastErrorText_;
  int32_t lastErrorCode_ = 0;
  bool kindFlag_ = false;
  unsigned char* transferBuffer_ = nullptr;  // owned, made on first use
  std::uint32_t transferBufferSize_ = 0;
};
