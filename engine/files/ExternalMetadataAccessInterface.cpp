// Readers of data dictionaries; see ExternalMetadataAccessInterface.h.
#include "engine/files/ExternalMetadataAccessInterface.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/vhcall.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhstates.h"
#include "engine/definitions/AggregationDefinitions.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhaltseq.h"
#include "engine/execution/RunContext.h"
#include "engine/files/vhXmlInput.h"
#include "common/XML/XMLDocumentLayout.h"
#include "engine/language/vhsymb.h"
#include "engine/language/vhtaskparse.h"
#include "engine/api/InvocationContext.h"

namespace {

// Brings definitions from a dictionary file into a calling task. A task-language file is parsed in
// a linked invocation; its symbols are then collected once into symbols_, and the import methods
// copy selected entries into the task's lists and symbol table. The imported flag on each symbol
// is shared by these methods, so successive imports do not copy an entry twice. XML files take a
// separate path: their layouts are read directly and handed over by importXmlLayouts. For either
// path, read() has to come before the imports.
constexpr int32_t kStateDefined = 2;
constexpr int32_t kLayoutField = 2;
constexpr int32_t kValueField = 3;

struct ParseArguments {
  const VarnholtExternalMetadataAccessImp* reader;
  TextLineBuffer* lines;
  const NameRecord* file;
  int bomSetting;
};

// Runs in the linked invocation: its task reads the dictionary's lines as a task text.
void parseInLinkedInvocation(StateRecord* state, void* argument) {
  const auto* a = static_cast<const ParseArguments*>(argument);
  TaskDefinition* task = state->task;
  // This comes before the parse, so that messages raised by the parse already go where the
  // caller's messages go.
  a->reader->useCallerMessages();
  task->isLinkedTask = 1;
  task->linkedTaskBomSetting = a->bomSetting;
  TaskTextReader* reader = vhread_invocation_reader();
  TaskTextSource* sources = nullptr;
  vhread_insert_buffers(reader, nullptr, a->lines, kSourceInsertedFile, a->file);
  // The reader is put at the first line and column 1 after the dictionary's buffers are inserted,
  // so parsing starts at the beginning of the inserted text.
  reader->current = reader->first;
  reader->column = 1;
  ParseAndCompleteOptionAssignments(task, reader, &sources);
  state->state = kStateDefined;
}

struct CollectArguments {
  std::vector<std::string>* names;
  std::vector<int32_t>* kinds;
  std::vector<int32_t>* levels;
  std::vector<void*>* definitions;
};

// Runs in the linked invocation: its symbols in definition order.
void collectInLinkedInvocation(StateRecord* state, void* argument) {
  auto* a = static_cast<CollectArguments*>(argument);
  const SymbolTable* table = vhctx()->symbolTable;
  for (const SymbolEntry* e = table != nullptr ? table->first : nullptr; e != nullptr; e = e->next) {
    if (e->kind == kSymbolOutermostKind || e->name == nullptr || e->nameLength <= 0) continue;
    // The name is copied into a string of its own, while the definition pushed below is only a
    // pointer into the linked task. The four vectors grow together, so one index describes one
    // symbol in all of them.
    a->names->emplace_back(e->name, static_cast<size_t>(e->nameLength));
    a->kinds->push_back(e->kind);
    a->levels->push_back(e->level);
    a->definitions->push_back(e->data);
  }
  state->state = kStateDefined;
}

// Lengths are compared first, so a prefix does not match: "ORDER" and "ORDERS" differ by size (5
// and 6), while "Order" and "ORDER" are equal.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool named(const DictionarySelection& selection, const std::string& name) {
  for (const std::string& wanted : selection.names) {
    if (equalIgnoringCase(wanted, name)) return true;
  }
  return false;
}

// Makes a byte-for-byte copy, so pointers inside it still refer to what the original refers to.
// Callers must reset the list links and replace whatever may not be shared.
template <typename T>
T* copyOf(const T* original) {
  auto* made = static_cast<T*>(vhgtmps(static_cast<int64_t>(sizeof(T))));
  std::memcpy(static_cast<void*>(made), original, sizeof(T));
  return made;
}

// A copy of the definition appended to a task's list (next its link; tail the list's last, or
// none for a list that keeps no tail): the copy, or null without a definition.
template <typename T>
T* appendCopy(const T* original, T* T::*next, T** head, T** tail) {
  if (original == nullptr) return nullptr;
  T* made = copyOf(original);
  // The byte copy brought the original's link along. Left in place, the caller's list would run on
  // into the linked task's list.
  made->*next = nullptr;
  T* last = tail != nullptr ? *tail : *head;
  while (tail == nullptr && last != nullptr && last->*next != nullptr) last = last->*next;
  if (last == nullptr) {
    *head = made;
  } else {
    last->*next = made;
  }
  if (tail != nullptr) *tail = made;
  return made;
}

}  // namespace

// Scans the name once from left to right; every part needs at least one character, which makes 8
// the shortest length. For "__Xab_12_3F", X is the free character, the letters end at index 5, the
// digits at index 8, and the hexadecimal part reaches the end at 11, so the result is true.
// "__Xab_12_" fails because nothing follows the last underscore.
bool vhdatadictionary_generated_name(const std::string& name) {
  size_t i = 0;
  if (name.size() < 8 || name[0] != '_' || name[1] != '_') return false;
  i = 3;  // "__" and any one character
  const size_t letters = i;
  while (i < name.size() && std::isalpha(static_cast<unsigned char>(name[i]))) ++i;
  if (i == letters || i >= name.size() || name[i] != '_') return false;
  const size_t digits = ++i;
  while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  if (i == digits || i >= name.size() || name[i] != '_') return false;
  const size_t hex = ++i;
  while (i < name.size() && std::isxdigit(static_cast<unsigned char>(name[i]))) ++i;
  return i > hex && i == name.size();
}

// A handle of 0 means that no linked invocation was made. Otherwise it is ended here, and not
// earlier, because copied definitions still point into its memory.
ExternalMetadataAccessInterface::~ExternalMetadataAccessInterface() {
  if (linkedInvocation_ == 0) return;
  CallResult result{};
  vhcall_end(&result, &linkedInvocation_);
}

void ExternalMetadataAccessInterface::collect() {
  // A second pass would append every symbol again with imported set to false, and definitions
  // already copied could then be copied twice.
  if (collected_) return;
  std::vector<std::string> names;
  std::vector<int32_t> kinds;
  std::vector<int32_t> levels;
  std::vector<void*> definitions;
  CollectArguments arguments{&names, &kinds, &levels, &definitions};
  CallResult result{};
  int completed = 0;
  // The linked task is defined by now: the call that reads its symbols expects state 2.
  vhcall_stream(collectInLinkedInvocation, &arguments, call_states::external_metadata_call,
                &result, &linkedInvocation_, &completed);
  for (size_t i = 0; i < names.size(); ++i) {
    symbols_.push_back(NestedSymbol{names[i], kinds[i], levels[i], definitions[i], false});
  }
  collected_ = true;
}

// Walks the symbols in definition order and relies on members following the level-1 entry they
// belong to; taken and copied carry that entry's decision forward. With A (level 1), B (level 2),
// C (level 1), D (level 2) and only C selected, A is refused and B with it, then C is copied and D
// follows.
void ExternalMetadataAccessInterface::importKind(int32_t kind, Filter filter,
                                                 const DictionarySelection& selection,
                                                 TaskDefinition* task) {
  collect();
  bool taken = false;
  bool copied = false;
  for (NestedSymbol& symbol : symbols_) {
    if (symbol.kind != kind) continue;
    if (kind == kDictionaryFields && filter != Filter::kAny && symbol.definition != nullptr) {
      // Layout fields and derived fields share one symbol kind, so the definition itself has to
      // tell them apart. Each filter drops just the opposite field kind.
      const int32_t fieldKind = static_cast<const FieldDefinition*>(symbol.definition)->kind;
      if (filter == Filter::kLayoutFields && fieldKind == kValueField) continue;
      if (filter == Filter::kDerivedFields && fieldKind == kLayoutField) continue;
    }
    if (symbol.level <= 1) {
      // The all flag counts only while names is empty. With all set and names holding "A", a
      // definition "B" is left out, unless it has the form of a generated name, which is taken
      // under any selection.
      taken = (selection.all && selection.names.empty()) ||
              vhdatadictionary_generated_name(symbol.name) || named(selection, symbol.name);
      // Cleared for each new level-1 entry, so that members are not attached to a definition that
      // was skipped, refused or copied by an earlier import.
      copied = false;
    }
    // A member follows the decision for the definition it belongs to, and is copied only
    // after it.
    if (!taken || symbol.imported) continue;
    if (symbol.level > 1 && !copied) continue;
    if (copyInto(symbol, task)) {
      symbol.imported = true;
      copied = true;
    }
  }
}

// Copies the definition, links the copy into the task list for its kind, then enters the name in
// the calling symbol table. Every false return comes before the task or the symbol table is
// changed.
bool ExternalMetadataAccessInterface::copyInto(NestedSymbol& symbol, TaskDefinition* task) {
  void* copy = nullptr;
  switch (symbol.kind) {
    case kDictionaryFields: {
      const auto* field = static_cast<const FieldDefinition*>(symbol.definition);
      if (field == nullptr) return false;
      FieldDefinition* made = copyOf(field);
      if (field->kind == kLayoutField) {
        if (field->layout.positionPart != nullptr) {
          // The position part gets its own copy, so the caller's field and the linked task's field
          // do not share one record.
          made->layout.positionPart = copyOf(field->layout.positionPart);
        }
        made->layout.nextLayoutField = nullptr;
        // An empty list is recognized by its null tail, so head and tail have to be set together
        // here.
        if (task->layoutFieldsTail == nullptr) task->layoutFields = made;
        else task->layoutFieldsTail->layout.nextLayoutField = made;
        task->layoutFieldsTail = made;
      } else if (field->kind == kValueField) {
        made->value.nextValueField = nullptr;
        if (task->valueFieldsTail == nullptr) task->valueFields = made;
        else task->valueFieldsTail->value.nextValueField = made;
        task->valueFieldsTail = made;
      } else {
        // A field that is neither a layout field nor a value field has no list to join.
        reportInternalError(__FILE__, __LINE__);
      }
      copy = made;
      break;
    }
    case kDictionaryConditions: {
      const auto* condition = static_cast<const NamedCondition*>(symbol.definition);
      if (condition == nullptr) return false;
      NamedCondition* made = copyOf(condition);
      // Without this reset the caller's condition list would continue into the linked task's
      // conditions.
      made->next = nullptr;
      if (task->namedConditionsTail == nullptr) task->namedConditions = made;
      else task->namedConditionsTail->next = made;
      task->namedConditionsTail = made;
      copy = made;
      break;
    }
    case kDictionaryDatabaseConnections: {
      // The connection joins the task's list as if /DBCONNECTION had been written there; its
      // texts and masked password stay in the linked invocation's memory.
      const auto* connection = static_cast<const ConnectionSpec*>(symbol.definition);
      if (connection == nullptr) return false;
      ConnectionSpec* made = copyOf(connection);
      made->nextConnection = nullptr;
      if (task->connectionsTail == nullptr) task->connections = made;
      else task->connectionsTail->nextConnection = made;
      task->connectionsTail = made;
      copy = made;
      break;
    }
    case kDictionaryCollatingSequences: {
      // The caller's run makes the sequence's descriptor on first use.
      auto* made = appendCopy(static_cast<const AlternateSequence*>(symbol.definition),
                              &AlternateSequence::next, &task->alternateSequences,
                              static_cast<AlternateSequence**>(nullptr));
      if (made == nullptr) return false;
      // A descriptor pointer carried over by the byte copy belongs to the linked task's sequence,
      // so the copy starts without one.
      made->descriptor = nullptr;
      copy = made;
      break;
    }
    case kDictionaryServerConnections:
      copy = appendCopy(static_cast<const ServerConnectionDefinition*>(symbol.definition),
                        &ServerConnectionDefinition::next, &task->serverConnections,
                        &task->serverConnectionsTail);
      break;
    case kDictionarySapConnections:
      copy = appendCopy(static_cast<const SapConnectionSpec*>(symbol.definition),
                        &SapConnectionSpec::next, &task->sapConnections, &task->sapConnectionsTail);
      break;
    case kDictionaryDimensionSets:
      copy = appendCopy(static_cast<const DimensionSet*>(symbol.definition),
                        &DimensionSet::nextDimensionSet, &task->dimensionSets,
                        &task->dimensionSetsTail);
      break;
    case kDictionaryHierarchies:
      copy = appendCopy(static_cast<const HierarchyDefinition*>(symbol.definition),
                        &HierarchyDefinition::nextHierarchyDefinition, &task->hierarchies,
                        &task->hierarchiesTail);
      break;
    default:
      return false;
  }
  // The name stays in the linked invocation's memory with the rest of the definition.
  auto* name = static_cast<char*>(vhgtmps(static_cast<int64_t>(symbol.name.size()) + 1));
  // The extra byte is the terminating null, which keeps the name usable as a C string although its
  // length is passed separately.
  std::memcpy(name, symbol.name.c_str(), symbol.name.size() + 1);
  // Levels of zero or below are entered as 1, and higher ones are kept: 0 becomes 1, 2 stays 2.
  // The call gets the address of this local, so symbol.level is unaffected.
  int32_t level = symbol.level > 0 ? symbol.level : 1;
  SymbolEntry* entry = vhsymb_define(static_cast<int32_t>(symbol.name.size()), name, copy,
                                     symbol.kind, &level);
  if (entry != nullptr) entry->imported = 1;
  return true;
}

// Shares the field kind with importDerivedFields; the filter is what keeps derived fields out.
void ExternalMetadataAccessInterface::importLayouts(const DictionarySelection& s,
                                                    TaskDefinition* task) {
  importKind(kDictionaryFields, Filter::kLayoutFields, s, task);
}
void ExternalMetadataAccessInterface::importDerivedFields(const DictionarySelection& s,
                                                          TaskDefinition* task) {
  importKind(kDictionaryFields, Filter::kDerivedFields, s, task);
}
void ExternalMetadataAccessInterface::importConditions(const DictionarySelection& s,
                                                       TaskDefinition* task) {
  importKind(kDictionaryConditions, Filter::kAny, s, task);
}
void ExternalMetadataAccessInterface::importCollatingSequences(const DictionarySelection& s,
                                                               TaskDefinition* task) {
  importKind(kDictionaryCollatingSequences, Filter::kAny, s, task);
}
void ExternalMetadataAccessInterface::importDimensionSets(const DictionarySelection& s,
                                                          TaskDefinition* task) {
  importKind(kDictionaryDimensionSets, Filter::kAny, s, task);
}
void ExternalMetadataAccessInterface::importHierarchies(const DictionarySelection& s,
                                                        TaskDefinition* task) {
  importKind(kDictionaryHierarchies, Filter::kAny, s, task);
}
void ExternalMetadataAccessInterface::importDatabaseConnections(const DictionarySelection& s,
                                                                TaskDefinition* task) {
  importKind(kDictionaryDatabaseConnections, Filter::kAny, s, task);
}
void ExternalMetadataAccessInterface::importServerConnections(const DictionarySelection& s,
                                                              TaskDefinition* task) {
  importKind(kDictionaryServerConnections, Filter::kAny, s, task);
}
void ExternalMetadataAccessInterface::importSapConnections(const DictionarySelection& s,
                                                           TaskDefinition* task) {
  importKind(kDictionarySapConnections, Filter::kAny, s, task);
}

// Takes all kinds in one pass in definition order, with no selection or field filter. Entries
// brought in by an earlier selective import are passed over.
void ExternalMetadataAccessInterface::importAll(TaskDefinition* task) {
  collect();
  bool copied = false;
  for (NestedSymbol& symbol : symbols_) {
    if (symbol.imported) continue;
    if (symbol.level <= 1) copied = false;
    if (symbol.level > 1 && !copied) continue;
    // When copyInto refuses a level-1 entry, copied stays false and the members after it are
    // skipped as well.
    if (copyInto(symbol, task)) {
      symbol.imported = true;
      copied = symbol.level <= 1 ? true : copied;
    }
  }
}

// Saves the settings by value, so the linked call can put them in force after the current
// invocation has changed. A null callerLog_ records that no log was set.
void ExternalMetadataAccessInterface::takeCallerMessages() {
  callerMessageMode_ = vhperr_get_message_mode();
  callerChannels_[0] = *vhmsgctl_error_channel();
  callerChannels_[1] = *vhmsgctl_warning_channel();
  callerChannels_[2] = *vhmsgctl_info_channel();
  callerLog_ = vhmsglog_is_set() != 0 ? vhmsglog_stream() : nullptr;
}

// Needs takeCallerMessages() beforehand; without it the initial zero mode and empty channels would
// be installed.
void ExternalMetadataAccessInterface::useCallerMessages() const {
  vhperr_set_message_mode(callerMessageMode_);
  if (callerLog_ != nullptr) vhmsglog_new(&callerLog_);
  *vhmsgctl_error_channel() = callerChannels_[0];
  *vhmsgctl_warning_channel() = callerChannels_[1];
  *vhmsgctl_info_channel() = callerChannels_[2];
}

VarnholtExternalMetadataAccessImp* VarnholtExternalMetadataAccessImp::create(
    const NameRecord& file, TextLineBuffer* lines) {
  auto* made = new VarnholtExternalMetadataAccessImp(file, lines);
  // Registration ties the reader's lifetime to the invocation's collector. Without a collector the
  // reader is returned unregistered.
  if (ObjectCollector* collector = runcontext_get_metadata_object_collector()) {
    collector->add(made);
  }
  return made;
}

// The caller's message settings are saved first, because the callback applies them inside the
// linked call. That call also fills linkedInvocation_, which collect() and the destructor use
// later. The first three parameters have no effect here.
int VarnholtExternalMetadataAccessImp::read(void*, int, void*, int bomSetting) {
  takeCallerMessages();
  ParseArguments arguments{this, lines_, &file_, bomSetting};
  CallResult result{};
  int completed = 0;
  vhcall_stream(parseInLinkedInvocation, &arguments, call_states::metadata_stream, &result,
                &linkedInvocation_, &completed);
  return result.status;
}

XMLExternalMetadataAccessImp* XMLExternalMetadataAccessImp::create(const NameRecord& file,
                                                                   void* server) {
  auto* made = new XMLExternalMetadataAccessImp(file, server);
  if (ObjectCollector* collector = runcontext_get_metadata_object_collector()) {
    collector->add(made);
  }
  return made;
}

int XMLExternalMetadataAccessImp::read(void*, int, void*, int) {
  // A repeated read replaces the earlier layouts instead of adding to them. Only the pointers are
  // dropped here.
  layouts_.clear();
  return vhxmlinput_read_metadata_layouts(file_.text, file_.length, server_, &layouts_) ? 0 : 2;
}

// Picks layouts in the order they were read and passes them on in one call, even when none was
// chosen. Names given in the selection that match no layout are ignored silently.
void XMLExternalMetadataAccessImp::importXmlLayouts(const DictionarySelection& selection,
                                                    TaskDefinition* task) {
  std::vector<XMLDocumentLayout*> chosen;
  for (XMLDocumentLayout* layout : layouts_) {
    const std::string& name = layout->getName();
    // Here all is sufficient whatever names holds, and a generated name is wanted even under an
    // empty selection.
    bool wanted = selection.all || vhdatadictionary_generated_name(name);
    for (const std::string& listed : selection.names) {
      if (wanted) break;
      wanted = listed.size() == name.size() &&
               strncasecmp(listed.data(), name.data(), name.size()) == 0;
    }
    if (wanted) chosen.push_back(layout);
  }
  vhxmlinput_add_metadata_layouts(task, chosen);
}
