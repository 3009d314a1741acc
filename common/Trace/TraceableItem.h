// Traceable items: what a trace file holds. A producer makes a BasicTraceableItem for a group,
// adds typed values under numeric ids and hands it to the trace file writer, which wraps it in a
// TransformedTraceableItem that makes the bytes printable (hexadecimal or scrambled). Decoding
// turns the stored bytes back into indented lines, the ids named by the decoder's resolver.
#pragma once

#include <cstdint>
#include <string>

// Names of ids, supplied by whoever decodes.
class TraceNameResolver {
 public:
  virtual const char* getName(int id) = 0;
  virtual ~TraceNameResolver() = default;
};

class TraceableItem {
 public:
  virtual ~TraceableItem() = default;
  virtual int getClassId() const = 0;
  virtual int getVersion() const = 0;
  // The group, or null when there is none.
  virtual const char* getGroup() const = 0;
  virtual void serialize(const char** bytes, int* length) = 0;
  // Appends the lines of the stored bytes to the text.
  virtual void deserializeToText(const char* bytes, int length, std::string& text) = 0;
  void setNameResolver(TraceNameResolver* resolver) { resolver_ = resolver; }

 protected:
  TraceNameResolver* resolver_ = nullptr;  // not owned
};

class BasicTraceableItem : public TraceableItem {
 public:
  // A new item for writing (owned by the caller), with its group (none for null).
  static BasicTraceableItem* create(const char* group);

  virtual void addText(int id, const char* text) = 0;
  virtual void addEnumerated(int id, int valueId) = 0;
  virtual void addBoolean(int id, bool value) = 0;
  virtual void addInt(int id, int32_t value) = 0;
  virtual void addUnsigned(int id, uint32_t value) = 0;
  virtual void addLong(int id, int64_t value) = 0;
  virtual void addUnsignedLong(int id, uint64_t value) = 0;
  virtual void addLongLong(int id, int64_t value) = 0;
  virtual void addUnsignedLongLong(int id, uint64_t value) = 0;
  virtual void addDouble(int id, double value) = 0;
  virtual void beginGroup(int id) = 0;
  virtual void endGroup() = 0;
  virtual void addLine(const char* text) = 0;
};

class BasicTraceableItemImp : public BasicTraceableItem {
 public:
  int getClassId() const override { return 1; }
  const char* getGroup() const override { return group_.empty() ? nullptr : group_.c_str(); }

 protected:
  std::string group_;
};

// Version 1 of the byte form: tagged entries closed by tag 255; numbers big-endian.
class BasicTraceableItem_Version01 : public BasicTraceableItemImp {
 public:
  explicit BasicTraceableItem_Version01(const char* group);
  int getVersion() const override { return 1; }
  void serialize(const char** bytes, int* length) override;
  void deserializeToText(const char* bytes, int length, std::string& text) override;

  void addText(int id, const char* text) override;
  void addEnumerated(int id, int valueId) override;
  void addBoolean(int id, bool value) override;
  void addInt(int id, int32_t value) override;
  void addUnsigned(int id, uint32_t value) override;
  void addLong(int id, int64_t value) override;
  void addUnsignedLong(int id, uint64_t value) override;
  void addLongLong(int id, int64_t value) override;
  void addUnsignedLongLong(int id, uint64_t value) override;
  void addDouble(int id, double value) override;
  void beginGroup(int id) override;
  void endGroup() override;
  void addLine(const char* text) override;

 private:
  void tag(int value, int id);
  void put32(uint32_t value);
  void put64(uint64_t value);

  std::string archive_;     // the entries written so far
  std::string serialized_;  // frozen by the first serialize
};

// The printable wrapper: "1" (hexadecimal) or "2" (scrambled), the wrapped item's class id and
// version as two hexadecimal digits each, then the wrapped bytes encoded.
class TransformedTraceableItem : public TraceableItem {
 public:
  int getClassId() const override { return 2; }
  const char* getGroup() const override;
  // The item to transform (not owned) and the mode: 0 hexadecimal, 1 scrambled.
  void wrap(TraceableItem* item, int mode) {
    item_ = item;
    mode_ = mode;
  }

 protected:
  TraceableItem* item_ = nullptr;
  int mode_ = 0;
};

class TransformedTraceableItem_Version01 : public TransformedTraceableItem {
 public:
  int getVersion() const override { return 1; }
  void serialize(const char** bytes, int* length) override;
  void deserializeToText(const char* bytes, int length, std::string& text) override;

 private:
  std::string buffer_;
};

// (1, 1) a basic item for decoding, (2, 1) a wrapper; null for any other pair.
TraceableItem* createTraceableItem(int classId, int version);
