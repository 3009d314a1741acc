// Source and target information; see vhsourcetargetinfo.h.
#include "engine/tasks/vhsourcetargetinfo.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "common/Generic/Utilities/CountedTextString.h"
#include "common/HalvornEngine/HalvornEngineDatabaseDriverAdapters.h"
#include "common/ResourceInterlude/MessageCatalogue.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhdatabaseconnectionparams.h"
#include "engine/definitions/vhinclf.h"
#include "engine/records/vhinf.h"
#include "engine/records/vhods.h"
#include "engine/records/vhopf.h"
#include "engine/sort/vhsrtsvc.h"

namespace {

// Builds the printable name and the version text that identify a task's sources and targets in the
// run statistics. Each source or target is tried as a file first, then as a database object, and
// otherwise gets a fixed name for an unnamed stream. New records start from common defaults, and
// their names are copied into storage of their own, so a record does not depend on the task's
// strings. The name and version queries later read such a record and choose their answer by its
// kind.
constexpr int32_t kNamed = 0;
constexpr int32_t kFile = 1;
constexpr int32_t kDatabase = 2;
constexpr char kUnnamedSource[] = "Unnamed Infile";
constexpr char kUnnamedTarget[] = "Unnamed Outfile";
constexpr char kNoVersion[] = "**********";

// Callers change only the fields that differ from these defaults. The descriptor starts at -1
// because 0 is a valid open descriptor.
SourceTargetInfo* newInfo() {
  auto* info = static_cast<SourceTargetInfo*>(vhgtmef(sizeof(SourceTargetInfo)));
  *info = SourceTargetInfo{kNamed, {0, nullptr}, 0, -1, nullptr};
  return info;
}

// A counted text of the general area holding a NUL-terminated copy of the bytes.
CountedText* infoNewText(const char* bytes, int32_t length) {
  // One block holds the header, the bytes and a closing NUL: a 5-byte name takes
  // sizeof(CountedText) + 6. The NUL is not counted in length, but it lets the data be passed
  // where a C string is expected.
  auto* text = static_cast<CountedText*>(
      vhgtmef(static_cast<int64_t>(sizeof(CountedText)) + length + 1));
  text->length = length;
  text->data = reinterpret_cast<char*>(text + 1);
  // With length 0 nothing is read from bytes, so it may be null, and the text is just the NUL.
  if (length > 0) std::memcpy(text->data, bytes, static_cast<size_t>(length));
  text->data[length] = '\0';
  return text;
}

// Only the header is copied into the record. Its data pointer still refers to the bytes in the
// block made by infoNewText, so that block must live as long as the record.
void setName(SourceTargetInfo* info, const char* bytes, int32_t length) {
  const CountedText* copy = infoNewText(bytes, length);
  info->name = *copy;
}

void fillFile(SourceTargetInfo* info, const char* name, int32_t nameLength, bool remote) {
  info->kind = kFile;
  // A negative length counts as 0, because infoNewText would otherwise place its NUL in front of
  // the data.
  setName(info, name, nameLength > 0 ? nameLength : 0);
  info->isRemote = remote ? 1 : 0;
  info->descriptor = -1;  // the statistics name files before the run opens them
}

// The database input item of a /DBINPUT source (a /SAPINPUT source becomes one when the task is
// checked), or none.
const DatabaseInputItem* databaseItemOf(const InputEntry* source) {
  // Each tag is tested before the pointer it describes is cast: sourceKind for sourcePart,
  // specKind for specPart, otherKind for databaseSource. The item returned is the task's own, not
  // a copy.
  if (source->sourceKind != 2 || source->sourcePart == nullptr) return nullptr;
  const auto* spec = static_cast<const SourceSpecification*>(source->sourcePart);
  if (spec->specKind != 2 || spec->specPart == nullptr) return nullptr;
  const auto* part = static_cast<const OtherSourcePart*>(spec->specPart);
  if (part->otherKind != kOtherKindDatabaseInput) return nullptr;
  return static_cast<const DatabaseInputItem*>(part->databaseSource);
}

// The database description (connection, table or statement) of a /DBOUTPUT target, or none.
const DatabaseSourceSpec* databaseTargetOf(OutputEntry* target) {
  const TargetSpecification* spec = vhods_get_target(target);
  if (spec == nullptr || spec->specKind != 2 || spec->specPart == nullptr) return nullptr;
  const auto* part = static_cast<const TargetBufferPart*>(spec->specPart);
  if (part->otherKind != kOtherKindDatabaseOutput || part->databaseTarget == nullptr) {
    return nullptr;
  }
  // The target returned may itself be null; vhsourcetargetinfo_for_target then falls back to the
  // unnamed text.
  return static_cast<const DatabaseTargetItem*>(part->databaseTarget)->target;
}

// These values are compared with DatabaseSourceSpec::sourceKind. The range check in
// setSourceTargetFromDB needs them to run without a gap from kAccessUndefined to kAccessFunction.
constexpr int32_t kAccessUndefined = 0;
constexpr int32_t kAccessTable = 1;
constexpr int32_t kAccessSql = 2;
constexpr int32_t kAccessFunction = 3;
constexpr int kResourceDatabase = 10153;
constexpr int kResourceName = 10154;
constexpr int kResourceAuthentication = 10155;
constexpr int kResourceUser = 10156;
constexpr int kResourceTable = 10157;
constexpr int kResourceSqlStatement = 10158;
constexpr int kResourceSapConnection = 10159;
constexpr int kResourceSystem = 10160;
constexpr int kResourceClient = 10161;
constexpr int kResourceFunctionModule = 10162;
constexpr int kResourceUndefinedDatabase = 10163;
constexpr int kResourceAuthenticationKinds = 10125;  // "Undefined" ... "Operating System"
constexpr int kMsgUserUnknown = 3135;                // DBNLOGIN
constexpr int32_t kStateConnected = 1;

std::string resourceText(int id) {
  char buffer[513];
  int length = 0;
  resource_text_get(id, buffer, &length);
  return std::string(buffer, static_cast<size_t>(length > 0 ? length : 0));
}

// The connection the validation made for the source or target, when it is connected.
HalvornEngineDatabaseConnection* liveConnection(const ConnectionSpec* connection) {
  if (connection == nullptr || connection->connectState != kStateConnected) return nullptr;
  return static_cast<HalvornEngineDatabaseConnection*>(connection->connection);
}

// The user the connection logs on as: the task's USER name, else the one the connection reports
// (a failure reported under 3135 naming the database type, the name then left empty).
std::string userOf(const ConnectionSpec* connection, const char* dbms) {
  // A user name given in the task wins and needs no live connection, so it can be shown even
  // before anything is connected.
  if (connection->credentials != nullptr && connection->credentials->userName.length > 0) {
    return countedtext_to_string(connection->credentials->userName);
  }
  HalvornEngineDatabaseConnection* live = liveConnection(connection);
  if (live == nullptr) return std::string();
  TRuntimeExceptionReporter reporter;
  // The message has to be pending before getCurrentUser runs, so that a failure in that call can
  // be reported with the database type. It is withdrawn afterwards so that it does not stay
  // attached to the reporter.
  reporter.setPendingMessages(vhmsg_new_record(kMsgUserUnknown, 32, 1, kInsertText, dbms,
                                               static_cast<int>(std::strlen(dbms))));
  std::string user = live->getCurrentUser(&reporter);
  reporter.setPendingMessages(nullptr);
  return user;
}

// The authentication the connection uses: the kind it reports once connected, else the task's.
std::string authenticationOf(const ConnectionSpec* connection) {
  int32_t kind = connection->authenticationMethod;
  if (HalvornEngineDatabaseConnection* live = liveConnection(connection)) {
    kind = live->getAuthenticationKind();
  }
  // The four texts lie at consecutive numbers, so the kind must stay within 0 to 3: kind 2 reads
  // text 10127, while a kind of 7 becomes 0 and reads 10125.
  if (kind < 0 || kind > 3) kind = 0;
  return resourceText(kResourceAuthenticationKinds + kind);
}

}  // namespace

SourceTargetInfo* vhsourcetargetinfo_new_empty() { return newInfo(); }

// Serves sources and targets alike. It picks one of three name forms by the access kind and the
// presence of a connection, composes the name in a local string and stores a copy of it at the
// end.
void setSourceTargetFromDB(SourceTargetInfo* info, const DatabaseSourceSpec* database,
                           const CountedText* qualifier) {
  info->kind = kDatabase;
  info->descriptor = -1;
  // A null description is treated as undefined access, so it ends in the undefined-database text
  // instead of being read.
  const int32_t access = database != nullptr ? database->sourceKind : kAccessUndefined;
  const ConnectionSpec* connection = database != nullptr ? database->connection : nullptr;
  if (access < kAccessUndefined || access > kAccessFunction) {
    vhinterr("setSourceTargetFromDB", access);
  }
  std::string name;
  if (access == kAccessUndefined || connection == nullptr) {
    // A database source or target the validation has not tied to a connection names no
    // database.
    name = resourceText(kResourceUndefinedDatabase);
  } else if (access == kAccessTable || access == kAccessSql) {
    const char* dbms = vhdatabase_dbms_name(connection->dbmsKind);
    // The connection's alias is preferred; its connection name is used only when the alias is
    // empty.
    const std::string connectionName = connection->alias.length > 0
                                           ? countedtext_to_string(connection->alias)
                                           : countedtext_to_string(connection->connectionName);
    name = resourceText(kResourceDatabase) + " " + dbms + " (" + resourceText(kResourceName) +
           ": " + connectionName + ", " + resourceText(kResourceAuthentication) + ": " +
           authenticationOf(connection) + ", " + resourceText(kResourceUser) + ": " +
           userOf(connection, dbms) + "), ";
    if (access == kAccessTable) {
      // The detail pointer is a TableSpec only under table access, so the cast must stay inside
      // this branch. An SQL source shows a fixed text instead of its statement.
      name += resourceText(kResourceTable) + " " +
              countedtext_to_string(static_cast<const TableSpec*>(database->detail)->tableName);
    } else {
      name += resourceText(kResourceSqlStatement);
    }
    // A source says which of the task's sources it is (its alias); a target never does. An SQL
    // source without an alias has nothing to add.
    if (qualifier != nullptr && qualifier->length > 0) {
      // For table ORDERS and alias O the name ends in "ORDERS/O"; with an empty alias it ends in
      // "ORDERS".
      name += "/" + countedtext_to_string(*qualifier);
    }
  } else {
    const char* dbms = vhdatabase_dbms_name(connection->dbmsKind);
    // In this branch sapOptions is read as the client text and detail as the function module.
    // Either may be null, which leaves its place in the name empty.
    const auto* client = static_cast<const CountedText*>(connection->sapOptions);
    const auto* function = static_cast<const FunctionModuleSpec*>(database->detail);
    name = resourceText(kResourceSapConnection) + " " + dbms + " (" +
           resourceText(kResourceSystem) + ": " +
           countedtext_to_string(connection->connectionName) + ", " +
           resourceText(kResourceClient) + ": " +
           (client != nullptr ? countedtext_to_string(*client) : "") + ", " +
           resourceText(kResourceUser) + ": " + userOf(connection, dbms) + "), " +
           resourceText(kResourceFunctionModule) + " " +
           (function != nullptr ? countedtext_to_string(function->functionName) : std::string());
  }
  setName(info, name.data(), static_cast<int32_t>(name.size()));
}

SourceTargetInfo* vhsourcetargetinfo_for_source(InputEntry* source) {
  SourceTargetInfo* info = newInfo();
  // The file part is asked for only when sourceKind is 2; any other kind can end only as an
  // unnamed source, since databaseItemOf requires 2 as well.
  const FileSourcePart* file = source->sourceKind == 2 ? vhinf_get_file(source) : nullptr;
  if (file != nullptr && file->name != nullptr) {
    fillFile(info, file->name, file->nameLength, file->serverConnection != nullptr);
  } else if (const DatabaseInputItem* item = databaseItemOf(source); item != nullptr) {
    setSourceTargetFromDB(info, item->source, &item->alias);
  } else {
    setName(info, kUnnamedSource, static_cast<int32_t>(sizeof kUnnamedSource - 1));
  }
  return info;
}

SourceTargetInfo* vhsourcetargetinfo_for_target(OutputEntry* target) {
  SourceTargetInfo* info = newInfo();
  const TargetFilePart* file = vhopf_get_file(target);
  if (file != nullptr && file->name != nullptr) {
    fillFile(info, file->name, file->nameLength, file->serverConnection != nullptr);
  } else if (const DatabaseSourceSpec* database = databaseTargetOf(target); database != nullptr) {
    // No qualifier is passed, so a target's name gets no "/" suffix.
    setSourceTargetFromDB(info, database, nullptr);
  } else {
    setName(info, kUnnamedTarget, static_cast<int32_t>(sizeof kUnnamedTarget - 1));
  }
  return info;
}

SourceTargetInfo* vhsourcetargetinfo_copy(const SourceTargetInfo* info) {
  SourceTargetInfo* copy = newInfo();
  *copy = *info;
  // The struct assignment above made both records share one name block; this gives the copy its
  // own. The descriptor is copied as a plain number, so both records refer to the same open file.
  setName(copy, info->name.data, info->name.length);
  if (info->extraText != nullptr) {
    copy->extraText = infoNewText(info->extraText->data, info->extraText->length);
  }
  return copy;
}

SourceTargetInfoNode* vhsourcetargetinfo_copy_list(const SourceTargetInfoNode* list) {
  SourceTargetInfoNode* first = nullptr;
  // tail points at the link to fill next, at first the list head itself, so the first node needs
  // no special case and an empty list returns null.
  SourceTargetInfoNode** tail = &first;
  for (const SourceTargetInfoNode* node = list; node != nullptr; node = node->next) {
    auto* copy = static_cast<SourceTargetInfoNode*>(vhgtmef(sizeof(SourceTargetInfoNode)));
    copy->info = vhsourcetargetinfo_copy(node->info);
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
  return first;
}

SourceTargetInfoNode* vhsourcetargetinfo_list_from(SourceTargetInfo* const* infos, int32_t count) {
  SourceTargetInfoNode* first = nullptr;
  SourceTargetInfoNode** tail = &first;
  for (int32_t i = 0; i < count; ++i) {
    auto* node = static_cast<SourceTargetInfoNode*>(vhgtmef(sizeof(SourceTargetInfoNode)));
    // The node takes over the caller's pointer, so a later change to the record shows through the
    // list too. A count of 0 or less gives a null list.
    node->info = infos[i];
    node->next = nullptr;
    *tail = node;
    tail = &node->next;
  }
  return first;
}

const CountedText* vhGetSourceTargetName(const SourceTargetInfo* info, int wantFullPath) {
  if (info->kind < kNamed || info->kind > kDatabase) vhinterr("vhGetSourceTargetName", info->kind);
  // Only a local file without an open descriptor and with a non-empty name is resolved. In the
  // other cases the result points into the record itself and is valid only as long as the record.
  if (info->kind == kFile && wantFullPath != 0 && info->isRemote == 0 && info->descriptor == -1 &&
      info->name.length > 0) {
    return vh_real_path(info->name.data, info->name.length);
  }
  return &info->name;
}

const CountedText* vhGetSourceTargetVersion(const SourceTargetInfo* info,
                                            const DateMaskElement* mask,
                                            MomentFormatter format) {
  if (info->kind == kNamed || info->kind == kDatabase) return nullptr;
  if (info->kind != kFile) vhinterr("vhGetSourceTargetVersion", info->kind);
  // -1 means that no time is known. Zero is a real moment, so the test further down accepts
  // everything from 0 up.
  int64_t moment = -1;
  if (info->isRemote == 0) {
    struct stat status;
    // An open descriptor is asked in preference to the name, because it still identifies the
    // opened file after the name has been moved or reused.
    if (info->descriptor >= 0) {
      if (fstat(info->descriptor, &status) == 0) moment = status.st_mtime;
    } else if (info->name.length > 0) {
      moment = vhfile_modification_time(info->name.data);
    }
  }
  char text[128];
  const int length =
      moment >= 0 ? format(static_cast<std::time_t>(moment), mask, text, static_cast<int>(sizeof text))
                  : 0;
  // A formatter that fails with length 0 ends here as well, so a file gets either a formatted time
  // or the asterisks. Both are new texts, separate from the record.
  if (length <= 0) return infoNewText(kNoVersion, static_cast<int32_t>(sizeof kNoVersion - 1));
  return infoNewText(text, length);
}
