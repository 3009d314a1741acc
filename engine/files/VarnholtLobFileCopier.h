// The large-object file copier: converts one large-object field per record when the source
// field's files and the target field's files do not live in the same place. For each value it
// names the source file from the source locator, decides the target locator (generated, given, or
// the source's file name), copies or links the file, and gives the text the output field takes:
// the target's file name or full path, padded with blanks for a fixed field.
#pragma once

#include <cstdint>

class FileLOBObject;
class LOBObject;
struct RecordInstance;
struct ValueEvaluationState;

class VarnholtLobFileCopier {
 public:
  // An empty copier registered with the invocation's main object collector.
  static VarnholtLobFileCopier* create();
  ~VarnholtLobFileCopier();
  VarnholtLobFileCopier(const VarnholtLobFileCopier&) = delete;
  VarnholtLobFileCopier& operator=(const VarnholtLobFileCopier&) = delete;

  // A copy registered with the collector: clones of both objects, a buffer of the same size.
  VarnholtLobFileCopier* clone() const;
  // Prepares the copier for a source and target field: clones both objects, sizes the output
  // (the field length when fixed, else 255) and decides whether values are copied.
  void prepare(const LOBObject* source, const LOBObject* target, int32_t fieldLength, bool fixed);
  void prepare(LOBObject* const* source, LOBObject* const* target, int32_t fieldLength,
               bool fixed);
  // Converts one value: the output text (valid until the next value) and its length. False with
  // *conversionStatus 2 after message 2747 (the name does not fit the field), 2807 (the copy or
  // the generated name failed); the output is then empty (blanks for a fixed field).
  bool copyValue(RecordInstance* record, ValueEvaluationState* state, const char* locator,
                 int32_t locatorLength, const char* explicitName, int32_t explicitLength,
                 const char** output, int32_t* outputLength, int* conversionStatus);

 private:
  VarnholtLobFileCopier() = default;
  void reportFailure(bool tooLong);

  FileLOBObject* source_ = nullptr;  // owned clone
  FileLOBObject* target_ = nullptr;  // owned clone
  char* buffer_ = nullptr;           // owned: the output text
  int32_t bufferSize_ = 0;
  bool fixedLength_ = false;
  bool copyNeeded_ = false;
  bool fullPathOutput_ = false;
  bool generateNames_ = false;
};
