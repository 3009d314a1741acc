// A large object held in memory, of a file or database "kind", for tests of the value model.
#pragma once

#include <string>

#include "common/Generic/System/LOBObject.h"

// Plays a large object for tests with no storage behind it: opening, closing, writing and copying
// report success without moving a byte, and the transfer buffer is null with size 0. What a test
// sets through the constructor, the setters or the public flags is what the queries answer. Kind
// is compared by fileKind_ and storage by the reference text alone, both after a cast to this
// class. The caller owns what clone() returns, and the copy starts with the flags, encoding and
// reference held at that moment.
class FakeLOBObject : public LOBObject {
 public:
  FakeLOBObject(bool fileKind, EncodingEnum encoding, std::string reference = "")
      : fileKind_(fileKind), encoding_(encoding), reference_(std::move(reference)) {}

  // Answers the pair queries the large-object converter asks.
  bool flag = false;
  bool kind1 = false;
  bool kind2 = false;

  int getLastError(std::string& text, int& code) const override { return code = 0; }
  void setReference(const char* r, std::uint32_t n) override { reference_.assign(r, n); }
  void reservedOperation1() override {}
  EncodingEnum getEncoding() const override { return encoding_; }
  void reservedOperation2() override {}
  void setEncoding(EncodingEnum e) override { encoding_ = e; }
  std::uint32_t getTransferSize() const override { return 32768; }
  bool open(int) override { return true; }
  bool close() override { return true; }
  bool isOpen() const override { return false; }
  // Succeeds with a count of 0, so a caller sees an empty object and not an error.
  bool read(void*, std::uint32_t, std::uint32_t& count) override { return (count = 0) == 0; }
  bool write(const void*, std::uint32_t size, std::uint32_t& count) override {
    count = size;
    return true;
  }
  LOBObject* clone() const override { return new FakeLOBObject(*this); }
  bool isSameKind(const LOBObject* other) const override {
    auto* that = dynamic_cast<const FakeLOBObject*>(other);
    return that && that->fileKind_ == fileKind_;
  }
  bool isFileObject() const override { return fileKind_; }
  bool hasExplicitEncoding() const override { return encoding_ != 7 && encoding_ != 9; }
  bool hasSameEncoding(const LOBObject* other) const override {
    // Unlike the comparisons that cast first, this one dereferences other at once, so it must not
    // be null.
    return other->getEncoding() == encoding_;
  }
  bool reservedOperation3() const override { return false; }
  bool getKindFlag() const override { return flag; }
  void setKindFlag(bool f) override { flag = f; }
  // r is overwritten before the test for emptiness, so a caller loses its old text even when the
  // answer is false.
  bool makeReference(std::string& r, long) override { return !(r = reference_).empty(); }
  bool kindSpecificOperation1() const override { return kind1; }
  bool kindSpecificOperation2(const LOBObject*) const override { return kind2; }
  // A null pointer or another class fails the cast and counts as different; fileKind_ and
  // encoding_ play no part.
  bool differsFrom(const LOBObject* other) const override {
    auto* that = dynamic_cast<const FakeLOBObject*>(other);
    return !that || that->reference_ != reference_;
  }
  std::string getFullReference() const override { return reference_; }
  std::string getShortName() const override { return reference_; }
  bool isSameStorage(const LOBObject* other) const override { return !differsFrom(other); }
  bool copyFrom(LOBObject*) override { return true; }
  void setLastError(const char*, int) override {}
  void getTransferBuffer(void*& a, std::uint32_t& s) override {
    a = nullptr;
    s = 0;
  }

 private:
  bool fileKind_;
  EncodingEnum encoding_;
  std::string reference_;
};
