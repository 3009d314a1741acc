// The readers of data dictionaries named by /DATADICTIONARY: each reads its file in a linked
// (nested) invocation of its own, so that the file is parsed by the task-language machinery
// without disturbing the caller's task, and then copies the definitions the linked task holds
// into the calling task and its symbol table, as if they had been written there.
//
// The copied definitions keep pointing into the linked invocation's memory for what they do
// not copy (names, value trees): the linked invocation lives until the reader is destroyed with
// the calling invocation's metadata collector.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/api/vhmsgctl.h"
#include "engine/language/vhread.h"

struct TaskDefinition;
class XMLDocumentLayout;

// Symbol kinds of the definitions a dictionary brings.
constexpr int32_t kDictionaryFields = 0;       // layout fields and derived fields
constexpr int32_t kDictionaryConditions = 1;
constexpr int32_t kDictionaryCollatingSequences = 3;
constexpr int32_t kDictionaryDatabaseConnections = 4;
constexpr int32_t kDictionaryServerConnections = 5;
constexpr int32_t kDictionarySapConnections = 6;
constexpr int32_t kDictionaryDimensionSets = 9;
constexpr int32_t kDictionaryHierarchies = 10;

// A selection of definitions by name: every one (all with no names), or those named. Names
// compare without regard to case.
struct DictionarySelection {
  bool all = false;
  std::vector<std::string> names;
};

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

  // Each copies the selected definitions of its kind into the calling task.
  void importLayouts(const DictionarySelection& selection, TaskDefinition* task);
  void importDerivedFields(const DictionarySelection& selection, TaskDefinition* task);
  void importConditions(const DictionarySelection& selection, TaskDefinition* task);
  void importCollatingSequences(const DictionarySelection& selection, TaskDefinition* task);
  void importDimensionSets(const DictionarySelection& selection, TaskDefinition* task);
  void importHierarchies(const DictionarySelection& selection, TaskDefinition* task);
  void importDatabaseConnections(const DictionarySelection& selection, TaskDefinition* task);
  void importServerConnections(const DictionarySelection& selection, TaskDefinition* task);
  void importSapConnections(const DictionarySelection& selection, TaskDefinition* task);
  // Brings every definition of the linked task into the calling task.
  void importAll(TaskDefinition* task);

  // The handle of the linked invocation; 0 before the first read.
  int linkedInvocation() const { return linkedInvocation_; }

  // The caller's message settings: taken by a read before its linked call, put in force by the
  // linked invocation, so that the linked task's messages go where the caller's go.
  void takeCallerMessages();
  void useCallerMessages() const;

 protected:
  // One definition of the linked task, as its symbol table holds it.
  struct NestedSymbol {
    std::string name;
    int32_t kind;
    int32_t level;
    void* definition;
    bool imported;
  };
  // What a kind's import keeps of the kind's entries.
  enum class Filter { kAny, kLayoutFields, kDerivedFields };

  // Takes the linked task's symbols (once).
  void collect();
  void importKind(int32_t kind, Filter filter, const DictionarySelection& selection,
                  TaskDefinition* task);
  // Copies one entry into the task and its symbol table; false when its kind is not copied.
  bool copyInto(NestedSymbol& symbol, TaskDefinition* task);


  NameRecord file_;           // the dictionary file
  int linkedInvocation_ = 0;  // made by the first read
  std::vector<NestedSymbol> symbols_;
  bool collected_ = false;
  int callerMessageMode_ = 0;
  MessageChannel callerChannels_[3]{};  // error, warning, information
  FILE* callerLog_ = nullptr;           // the caller's log stream, or null for standard error
};

// The reader of dictionaries written in the task language.
class VarnholtExternalMetadataAccessImp : public ExternalMetadataAccessInterface {
 public:
  // A reader registered with the invocation's metadata collector.
  static VarnholtExternalMetadataAccessImp* create(const NameRecord& file, TextLineBuffer* lines);
  VarnholtExternalMetadataAccessImp(const NameRecord& file, TextLineBuffer* lines)
      : ExternalMetadataAccessInterface(file), lines_(lines) {}
  // Parses the file's lines as a task in the linked invocation; the call's status.
  int read(void* reader, int importAll, void* layoutNames, int bomSetting) override;

 private:
  TextLineBuffer* lines_;  // the file's lines, read by the statement
};

// The reader of XML metadata files: an XML document and the DTD or XML Schema it refers to
// define layouts and nothing else. They are read in the calling invocation (no task text is
// parsed) and kept until imported.
class XMLExternalMetadataAccessImp : public ExternalMetadataAccessInterface {
 public:
  // A reader of the file, through the server connection when one is given, registered with the
  // invocation's metadata collector.
  static XMLExternalMetadataAccessImp* create(const NameRecord& file, void* server);
  XMLExternalMetadataAccessImp(const NameRecord& file, void* server)
      : ExternalMetadataAccessInterface(file), server_(server) {}
  // Reads the file's layouts: 0, or 2 when the file cannot be opened (no message).
  int read(void* reader, int importAll, void* layoutNames, int bomSetting) override;
  // Appends the selected layouts to the task's XML metadata layouts: every one, or those named
  // (case ignored) and those with a generated name; nothing when nothing is selected.
  void importXmlLayouts(const DictionarySelection& selection, TaskDefinition* task);

 private:
  void* server_;  // a ServerConnectionReference, or null for a local file
  std::vector<XMLDocumentLayout*> layouts_;
};

// Whether a name has the form of the engine's generated names: "__", one character, letters,
// "_", decimal digits, "_", hexadecimal digits.
bool vhdatadictionary_generated_name(const std::string& name);
