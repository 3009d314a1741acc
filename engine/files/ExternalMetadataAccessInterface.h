// The readers of data dictionaries named by /DATADICTIONARY: each reads its file in a linked
// (nested) invocation of its own, so that the file is parsed without disturbing the caller's
// task, and then brings the definitions the linked task holds into the calling task.
//
// Only what the copybook reader needs is here: the file, the linked invocation and the read
// operation. The import of the linked task's definitions comes with the data-dictionary
// statement; until then it stops with the not-built message.
#pragma once

#include "engine/language/vhread.h"

class ExternalMetadataAccessInterface {
 public:
  explicit ExternalMetadataAccessInterface(const NameRecord& file) : file_(file) {}
  virtual ~ExternalMetadataAccessInterface();
  ExternalMetadataAccessInterface(const ExternalMetadataAccessInterface&) = delete;
  ExternalMetadataAccessInterface& operator=(const ExternalMetadataAccessInterface&) = delete;

  // Reads the file into the linked invocation's task; returns the linked call's result word.
  // bomSetting is the calling task's byte-order-mark setting for linked tasks.
  virtual int read(void* reader, int importAll, void* layoutNames, int bomSetting) = 0;
  // Gives up what the read holds; nothing by default.
  virtual void release() {}

  // Brings every definition of the linked task into the calling task (not built yet).
  void importAll();

  // The handle of the linked invocation; 0 before the first read.
  int linkedInvocation() const { return linkedInvocation_; }

 protected:
  NameRecord file_;           // the dictionary file
  int linkedInvocation_ = 0;  // made by the first read
};
