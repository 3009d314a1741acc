// The statement /DATADICTIONARY; see vhsadde.h. Rule numbers are those of
// grammars/datadictionary.y.
#include "engine/language/vhsadde.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/files/ExternalMetadataAccessInterface.h"
#include "engine/files/vhsavedtask.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhsvcref.h"
#include "engine/language/CobolCopybookMetadataAccessImp.h"
#include "engine/language/ServerTextFile.h"
#include "engine/language/vhfilelines.h"
#include "engine/language/vhread.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymref.h"

namespace {

constexpr int kMsgBadEntry = 86;           // PDDIV
constexpr int kMsgNotAName = 120;          // PNMIV
constexpr int kMsgNoFile = 220;            // FSMIS
constexpr int kDictionaryMsgQualifiedName = 472;  // IVQNM
constexpr int kMsgNoLanguage = 511;        // MISLANGKY
constexpr int kMsgNoCloseBrace = 573;      // EXCLOSEBRACE
constexpr int kMsgNoConnectionName = 1040; // PEXNAME
constexpr int kMsgCannotOpen = 2160;       // EXTMDNF
constexpr int kMsgAlreadyLinked = 2172;    // DDDUPEFL
constexpr int kMsgRemoteAlreadyLinked = 2259;  // RSDDUPFL
constexpr int kMsgRemoteCannotOpen = 2262;     // RSEXMDNF

// Rules 11 to 14 answer these codes and linkDictionary branches on them. Plain COBOL has no code
// here: rules 9 and 10 answer 0 or 1, which matches none of the four.
constexpr int32_t kLanguageVarnholt = 645;
constexpr int32_t kLanguageXml = 706;
constexpr int32_t kLanguageAcucobol = 363;
constexpr int32_t kLanguageVscobol = 699;
// Rules 18 and 37 answer these codes for the two keywords. The code that tests for them checks for
// kPhraseCode first, because the same phrase can also be empty or hold a pointer.
constexpr int32_t kRecursive = 611;
constexpr int32_t kAll = 368;

constexpr int32_t kKindLayouts = 507;
constexpr int32_t kKindDerivedFields = 439;
constexpr int32_t kKindConditions = 419;
constexpr int32_t kKindCollatingSequences = 404;
constexpr int32_t kKindHierarchies = 489;
constexpr int32_t kKindDimensionSets = 442;
constexpr int32_t kKindDatabaseConnections = 432;
constexpr int32_t kKindServerConnections = 629;
constexpr int32_t kKindSapConnections = 624;

// The element kinds of rules 27-36, in rule order.
constexpr int32_t kElementKinds[] = {kKindLayouts,          kKindDerivedFields,
                                     kKindConditions,       kKindCollatingSequences,
                                     kKindHierarchies,      kKindDimensionSets,
                                     kKindDatabaseConnections, kKindServerConnections,
                                     kKindServerConnections, kKindSapConnections};

// Value kinds of this action's phrases.
constexpr int32_t kIncludeItemPhrase = 40;  // first: the last IncludeItem made
constexpr int32_t kNamesPhrase = 41;        // first: the last NameReference of a list
constexpr int32_t kOptionsPhrase = 42;      // first: the DictionaryOptions

}  // namespace

// One INCLUDE item: a kind and its names (none for ALL), linked to the item made before it.
struct IncludeItem {
  IncludeItem* previous;
  // One of the kKind codes, taken from kElementKinds by rules 27 to 36.
  int32_t elementKind;
  NameReference* elementNames;  // the last name of the list; null for ALL
};

namespace {

struct DictionaryOptions {
  ServerConnectionReference* serverConnection;  // the dictionary's server, or none
  // Kept apart from the pointer: true with a null serverConnection means a connection was written
  // but gave no usable name, and linkDictionary then drops the statement instead of falling back
  // to tCurrentServer.
  bool hasServerConnection;
  // The item written last, from which previous leads back to the first; null when there is no
  // INCLUDE, which means import everything.
  IncludeItem* includeItems;
};

// The dictionaries being linked, innermost last, and the two switches of the nested read: a
// nested read happens on the thread of the statement that links it. A dictionary read through a
// server connection makes it the current one: the dictionaries it links are read through it too.
thread_local std::vector<std::string> tLinkedFiles;
// Both switches start at 1, so a statement outside any dictionary is followed.
// linkTaskLanguageDictionary changes them only for the duration of a nested read and then puts
// them back.
thread_local int followNestedDictionaries = 1;
thread_local int topLevelDefinition = 1;
thread_local ServerConnectionReference* tCurrentServer = nullptr;

// Stores a pointer under one of this action's own value kinds. The kind is assigned after
// vhsa_set_pointer so that it is the one left in the phrase, where vhsa_pointer_of is later asked
// for it.
int phrase(ParserValue* result, std::int32_t kind, void* pointer) {
  vhsa_set_pointer(result, pointer);
  result->kind = kind;
  return kAnswerContinue;
}

// The item list must not be null here, since vhdatadictionary_collect_names treats that as an
// internal error. Callers therefore handle a statement without INCLUDE themselves.
DictionarySelection selectionOf(const IncludeItem* last, std::int32_t kind) {
  DictionarySelection selection;
  vhdatadictionary_collect_names(last, kind, &selection);
  return selection;
}

// Every importer is called, even for kinds that INCLUDE does not mention; those get a selection
// with no names and all false. A new element kind needs a call here as well as its entry in
// kElementKinds.
void importSelected(ExternalMetadataAccessInterface* access, const IncludeItem* items,
                    TaskDefinition* task) {
  access->importLayouts(selectionOf(items, kKindLayouts), task);
  access->importDerivedFields(selectionOf(items, kKindDerivedFields), task);
  access->importConditions(selectionOf(items, kKindConditions), task);
  access->importCollatingSequences(selectionOf(items, kKindCollatingSequences), task);
  access->importDimensionSets(selectionOf(items, kKindDimensionSets), task);
  access->importHierarchies(selectionOf(items, kKindHierarchies), task);
  access->importDatabaseConnections(selectionOf(items, kKindDatabaseConnections), task);
  access->importServerConnections(selectionOf(items, kKindServerConnections), task);
  access->importSapConnections(selectionOf(items, kKindSapConnections), task);
}

// Links a VARNHOLT dictionary: reads it in a linked invocation and imports from it.
void linkTaskLanguageDictionary(TaskDefinition* task, const NameRecord& file, bool recursive,
                                const IncludeItem* items, ServerConnectionReference* server,
                                const SourceLocation* at) {
  const std::string name(file.text, static_cast<size_t>(file.length));
  // Catches cycles, not repeats. If dictionary A links B and B links A, the list holds A and B
  // when A comes up again, and the second link is refused. Linking A twice in succession passes,
  // because its name is popped after the first link. Only the file name is compared, so the same
  // name on another server counts as a match too.
  for (const std::string& linked : tLinkedFiles) {
    if (linked != name) continue;
    if (server != nullptr) {
      vhperr(kMsgRemoteAlreadyLinked, 1, nullptr, 2, kInsertText, file.text, file.length,
             kInsertText, server->name, static_cast<int>(server->nameLength));
    } else {
      vhperr(kMsgAlreadyLinked, 1, nullptr, 1, kInsertText, file.text, file.length);
    }
    return;
  }
  TextLineBuffer* lines = nullptr;
  // Opening comes before any shared state changes, so a dictionary that cannot be opened leaves
  // the list and the switches as they were.
  if (!vhdatadictionary_open(file, server, at, &lines)) return;
  auto* access = VarnholtExternalMetadataAccessImp::create(file, lines);
  tLinkedFiles.push_back(name);
  const int follow = followNestedDictionaries;
  const int top = topLevelDefinition;
  ServerConnectionReference* current = tCurrentServer;
  // Example: the task links A with RECURSIVE, so A is read with the switches at top 0 and follow
  // 1, and its statement for B is followed. If that statement lacks RECURSIVE, B is read with 0
  // and 0, and a dictionary named inside B is skipped unless the task has derived layouts.
  topLevelDefinition = 0;
  followNestedDictionaries = recursive ? 1 : 0;
  tCurrentServer = server;
  // The destructor undoes the push and the three assignments on each way out below. It runs after
  // the import, so the import still sees this dictionary's state. The object must stay directly
  // after those changes: its pop_back relies on the push having happened.
  struct Restore {
    int follow;
    int top;
    ServerConnectionReference* current;
    ~Restore() {
      tLinkedFiles.pop_back();
      followNestedDictionaries = follow;
      topLevelDefinition = top;
      tCurrentServer = current;
    }
  } restore{follow, top, current};
  const int status = access->read(nullptr, items == nullptr ? 1 : 0, nullptr,
                                  task->linkedTaskBomSetting);
  if (status >= 2) return;
  if (items == nullptr) {
    access->importAll(task);
  } else {
    importSelected(access, items, task);
  }
  access->release();
}

// Carries out rule 7, whose four phrases lie at top - 3 (file name), top - 2 (language), top - 1
// (recursive) and top (options). It settles the server, then the file name, then the directory,
// and only then reads by language. Only a missing or overlong name answers kAnswerError; a
// dictionary that cannot be opened or is already being linked still answers kAnswerContinue, so
// the statement itself goes on.
int linkDictionary(TaskDefinition* task, const ParserValue* top, const SourceLocation* at,
                   int* reportErrors) {
  const ParserValue* fileName = top - 3;
  const std::int32_t language = (top - 2)->first.integer;
  const bool recursive = (top - 1)->kind == kPhraseCode && (top - 1)->first.integer == kRecursive;
  const DictionaryOptions* options = vhsa_pointer_of<DictionaryOptions>(top, kOptionsPhrase);
  // The dictionary's own server connection, else the one its linking dictionary was read through.
  ServerConnectionReference* server = tCurrentServer;
  if (options != nullptr && options->hasServerConnection) {
    server = options->serverConnection;
    if (server == nullptr || vhserverref_resolve(server) == 0) return kAnswerContinue;
  }
  // The accepted range is 1 to 255 bytes. The length is tested again after resolving, because the
  // directory can make the name longer, and the result must fit the copy into file.text.
  if (vhsa_length(fileName) <= 0 || vhsa_length(fileName) > 255) {
    vhsa_report(kMsgNoFile, reportErrors, at - 3);
    return kAnswerError;
  }
  CountedText name{vhsa_length(fileName), const_cast<char*>(vhsa_text(fileName))};
  // A name on a server is the server's: it is not resolved against a local directory.
  if ((server == nullptr && !vhsavedtask_resolve(&name)) || name.length > 255) {
    return kAnswerContinue;
  }
  NameRecord file{};
  file.length = name.length;
  std::memcpy(file.text, name.data, static_cast<size_t>(name.length));
  // While the dictionary is read, its directory is the saved-task directory.
  const char* saved = vhsavedtask_directory();
  // Copied into a string because the next call changes the saved-task directory. The guard below
  // refers to this string, so it has to be declared before the guard and outlive it.
  const std::string previous = saved != nullptr ? saved : "";
  vhsavedtask_set_from_task_file(file.text, file.length);
  struct RestoreDirectory {
    const std::string& previous;
    // Tells a directory that was not set from an empty one, since both leave previous empty;
    // without it, null would be restored as an empty string.
    bool had;
    ~RestoreDirectory() { vhsavedtask_restore(had ? previous.c_str() : nullptr); }
  } restoreDirectory{previous, saved != nullptr};

  // The directory has already been switched at this point; returning is fine because
  // restoreDirectory puts it back.
  if (!vhdatadictionary_import_wanted(task)) return kAnswerContinue;
  const IncludeItem* items = options != nullptr ? options->includeItems : nullptr;
  if (language == kLanguageVarnholt) {
    linkTaskLanguageDictionary(task, file, recursive, items, server, at - 3);
  } else if (language == kLanguageXml) {
    // The layouts of an XML metadata file are kept for the task's XML sources: those listed
    // after INCLUDE LAYOUTS (no other kind is used), else all.
    XMLExternalMetadataAccessImp* access = XMLExternalMetadataAccessImp::create(file, server);
    // Any status other than 0 counts as a failure here, which is stricter than the copybook
    // branch, where a status of 1 still imports.
    if (access->read(nullptr, 0, nullptr, task->linkedTaskBomSetting) != 0) {
      if (server != nullptr) {
        vhperr(kMsgRemoteCannotOpen, 32, at - 3, 2, kInsertText, file.text, file.length,
               kInsertText, server->name, static_cast<int>(server->nameLength));
      } else {
        vhperr(kMsgCannotOpen, 32, nullptr, 1, kInsertText, file.text, file.length);
      }
    } else if (items != nullptr) {
      access->importXmlLayouts(selectionOf(items, kKindLayouts), task);
    } else {
      DictionarySelection all;
      all.all = true;
      access->importXmlLayouts(all, task);
    }
    access->release();
  } else {
    // Plain and ANSI COBOL both arrive here with a code of 0 or 1 and get dialect 1. INCLUDE items
    // and RECURSIVE have no effect in this branch: importAll takes every record.
    const int32_t dialect =
        language == kLanguageAcucobol ? 3 : language == kLanguageVscobol ? 2 : 1;
    // A copybook on a server is fetched here; a local one is read by the copybook reader.
    TextLineBuffer* lines = nullptr;
    if (server != nullptr && !vhdatadictionary_open(file, server, at - 3, &lines)) {
      return kAnswerContinue;
    }
    CobolCopybookMetadataAccessImp* access =
        CobolCopybookMetadataAccessImp::create(file, dialect, 0, 0);
    access->useLines(lines);
    if (access->read(nullptr, 0, nullptr, task->linkedTaskBomSetting) < 2) {
      access->importAll(task);
    }
    access->release();
  }
  return kAnswerContinue;
}

}  // namespace

// Rules are reduced from the inside out: rules 39 to 48 make names, 24 to 38 turn them into
// INCLUDE items, 20 to 22 gather these and the server into a DictionaryOptions, and rule 7 finally
// hands it all to linkDictionary. Nothing is linked before rule 7.
int vhsadde(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > 49) vhinterr("vhsadde", 1);
  int answer = kAnswerContinue;
  // Rules 1 to 5 have no case below, so they must be answered by this call; otherwise they would
  // end in the internal error of the default branch.
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  // Rule 27 is index 0, so rule 30 reads index 3 and answers 404. Rules 34 and 35 both answer 629.
  // The table has to keep the rule order of the grammar.
  if (rule >= 27 && rule <= 36) return vhsa_answer_code(result, kElementKinds[rule - 27]);
  switch (rule) {
    case 6:  // a file name alone
      vhsa_set_none(result);
      vhsa_report(kMsgNoLanguage, reportErrors, at);
      return kAnswerContinue;
    case 7:  // file language recursive options
      vhsa_set_none(result);
      return linkDictionary(task, top, at, reportErrors);
    case 8:
      vhsa_set_none(result);
      vhsa_report_and_silence(kMsgBadEntry, reportErrors, at);
      return kAnswerContinue;
    case 9:  // COBOL ansi_option
      return vhsa_answer_code(result, top->kind == kPhraseCode ? 1 : 0);
    case 10: return vhsa_answer_code(result, 1);  // ANSI COBOL
    case 11: return vhsa_answer_code(result, kLanguageVarnholt);
    case 12: return vhsa_answer_code(result, kLanguageXml);
    case 13: return vhsa_answer_code(result, kLanguageAcucobol);
    case 14: return vhsa_answer_code(result, kLanguageVscobol);
    case 15: case 17: case 19:  // empty options
      vhsa_set_none(result);
      return kAnswerContinue;
    case 16: return vhsa_answer_code(result, 376);
    case 18: return vhsa_answer_code(result, kRecursive);
    case 20: case 21: case 22: {  // server connection and/or INCLUDE
      auto* options = vhsa_new_record<DictionaryOptions>();
      // Rule 20 has only a server connection, rule 21 only INCLUDE, and rule 22 both, with the
      // connection one place below the top.
      options->hasServerConnection = rule != 21;
      if (rule != 21) {
        const ParserValue* connection = rule == 20 ? top : top - 1;
        const SourceLocation* where = rule == 20 ? at : at - 1;
        if (vhsa_length(connection) > 0) {
          options->serverConnection = server_connection_reference_new(
              vhsa_text(connection), vhsa_length(connection), where);
        }
      }
      options->includeItems =
          rule == 20 ? nullptr : vhsa_pointer_of<IncludeItem>(top, kIncludeItemPhrase);
      return phrase(result, kOptionsPhrase, options);
    }
    case 23:  // INCLUDE include_items
      *result = *top;
      return kAnswerContinue;
    case 24: case 25: {  // include_items: the new item links to the one before
      IncludeItem* item = vhsa_pointer_of<IncludeItem>(top, kIncludeItemPhrase);
      if (rule == 25) {
        IncludeItem* before = vhsa_pointer_of<IncludeItem>(top - 1, kIncludeItemPhrase);
        // An item that came to nothing is passed over and the chain so far is handed on, so one
        // bad item does not lose those before it.
        if (item == nullptr) return phrase(result, kIncludeItemPhrase, before);
        item->previous = before;
      }
      return phrase(result, kIncludeItemPhrase, item);
    }
    case 26: {  // element_kind element_selection
      const ParserValue* selection = top;
      const bool all = selection->kind == kPhraseCode && selection->first.integer == kAll;
      NameReference* names = vhsa_pointer_of<NameReference>(selection, kNamesPhrase);
      // A list without a single usable name yields no item at all. An item with null elementNames
      // would be read as ALL and import the whole kind.
      if (!all && names == nullptr) return phrase(result, kIncludeItemPhrase, nullptr);
      auto* item = vhsa_new_record<IncludeItem>();
      item->elementKind = (top - 1)->first.integer;
      item->elementNames = all ? nullptr : names;
      return phrase(result, kIncludeItemPhrase, item);
    }
    case 37: return vhsa_answer_code(result, kAll);
    case 38:  // '(' element_names close_parenthesis
      *result = *(top - 1);
      return kAnswerContinue;
    // The chain runs backwards: (a, b, c) gives c, then b, then a, and the phrase holds c. In rule
    // 40 the earlier names are at top - 2, beyond the separator.
    case 39: case 40: {  // the names, each linked to the one before
      NameReference* name = vhsa_pointer_of<NameReference>(top, kNamesPhrase);
      if (rule == 40) {
        NameReference* before = vhsa_pointer_of<NameReference>(top - 2, kNamesPhrase);
        if (name == nullptr) return phrase(result, kNamesPhrase, before);
        name->next = before;
      }
      return phrase(result, kNamesPhrase, name);
    }
    case 41:  // element_name: simple_name
      *result = *top;
      return kAnswerContinue;
    case 42:
      vhsa_set_none(result);
      return kAnswerContinue;
    case 43:
      vhsa_set_none(result);
      vhsa_report(kMsgNoCloseBrace, reportErrors, at);
      return kAnswerContinue;
    case 44:  // SERVERCONNECTION name
      *result = *top;
      return kAnswerContinue;
    case 45:
      *result = *top;
      return kAnswerContinue;
    case 46:
    case 48:
      // Both name rules accept a single plain word only. Rule 46 passes the word on unchanged,
      // since rules 20 and 22 need its text for the connection; rule 48 makes a NameReference for
      // the lists of rules 39 and 40.
      if (top->kind != kValueWord) {
        vhsa_set_none(result);
        vhsa_report(kDictionaryMsgQualifiedName, reportErrors, at);
        return kAnswerError;
      }
      if (rule == 46) {
        *result = *top;
        return kAnswerContinue;
      } else {
        NameReference* reference = nullptr;
        vhsymref_new(&reference, vhsa_length(top), vhsa_text(top));
        return phrase(result, kNamesPhrase, reference);
      }
    case 47:
      vhsa_set_none(result);
      vhsa_report(kMsgNoConnectionName, reportErrors, at);
      return kAnswerContinue;
    case 49:
      vhsa_set_none(result);
      vhsa_report(kMsgNotAName, reportErrors, at);
      return kAnswerContinue;
    default:
      vhinterr("vhsadde", 2);
  }
}

void vhdatadictionary_collect_names(const IncludeItem* last, std::int32_t kind,
                                    DictionarySelection* selection) {
  if (last == nullptr) vhinterr("vhsadde", 3);
  selection->all = false;
  selection->names.clear();
  for (const IncludeItem* item = last; item != nullptr; item = item->previous) {
    if (item->elementKind != kind) continue;
    // ALL wins over names listed for the same kind, wherever it stands: LAYOUTS (a) together with
    // LAYOUTS ALL clears what was gathered and selects everything.
    if (item->elementNames == nullptr) {
      selection->all = true;
      selection->names.clear();
      return;
    }
    // Both chains run from last to first, so the names come out in reverse of the written order,
    // and a name written twice appears twice.
    for (const NameReference* n = item->elementNames; n != nullptr; n = n->next) {
      selection->names.emplace_back(n->text, static_cast<size_t>(n->length));
    }
  }
}

bool vhdatadictionary_open(const NameRecord& file, ServerConnectionReference* server,
                           const SourceLocation* at, TextLineBuffer** lines) {
  if (server == nullptr) {
    // Both readers are taken to have succeeded only when they answer 42; any other answer is
    // reported and ends in false.
    if (vhfile_read_lines(&file, 0, lines, 1) == 42) return true;
    vhperr(kMsgCannotOpen, 32, at, 1, kInsertText, file.text, file.length);
    return false;
  }
  if (vhtextfile_read_server_lines(server, &file, lines) == 42) return true;
  vhperr(kMsgRemoteCannotOpen, 32, at, 2, kInsertText, file.text, file.length, kInsertText,
         server->name, static_cast<int>(server->nameLength));
  return false;
}

bool vhdatadictionary_import_wanted(const TaskDefinition* task) {
  return followNestedDictionaries == 1 || topLevelDefinition == 1 ||
         task->derivedLayouts != nullptr;
}

std::vector<CountedText> vhdatadictionary_file_pieces(const TextLineBuffer* lines) {
  std::vector<CountedText> texts;
  for (const TextLineBuffer* line = lines; line != nullptr; line = line->next) {
    int32_t length = line->length;
    // Drops at most one closing NUL: a length of 5 ending in NUL becomes 4, and a line holding
    // just the NUL becomes 0. Empty lines still give a piece, so there is one piece per line, and
    // a negative length is taken as 0.
    if (length > 0 && line->text[length - 1] == '\0') --length;
    texts.push_back(CountedText{length < 0 ? 0 : length, line->text});
  }
  return texts;
}
