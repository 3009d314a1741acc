// Specifications of database sources; see vhdatabaseinputspec.h.
#include "engine/definitions/vhdatabaseinputspec.h"

#include "common/Generic/Utilities/CountedTextString.h"
#include "common/HalvornEngine/HalvornEngineInterfaces.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhdatabaseaccessparams.h"
#include "engine/definitions/vhdatabasefunctionaccessparams.h"

namespace {

// Builds a database source in steps that each depend on the one before: a name is chosen, access
// parameters matching the source kind are set up, the connection they leave in the specification
// creates the database input, and the columns that input describes become the record layout. Any
// step that fails ends the build with false. The access parameters are local to the build, while
// the input is kept as a member and can be dropped early without touching the layout.
constexpr int kMsgSqlWithoutAlias = 1477;      // SQLALIASNOTSPECIFIED
constexpr int kInputMsgNoDescription = 1943;        // ODBCGETDBDESCRIPTIONFAILED
constexpr int kMsgNoColumns = 2116;            // COLDSNAV
constexpr int32_t kInputAccessTable = 1;
constexpr int32_t kInputAccessSql = 2;
constexpr int32_t kAccessFunction = 3;
constexpr int32_t kDispositionRead = 1;

}  // namespace

TDatabaseInputSpec::~TDatabaseInputSpec() { releaseInput(); }

void TDatabaseInputSpec::releaseInput() { input_.reset(); }

bool TDatabaseInputSpec::build(DatabaseInputItem& item, const TextPosition* at,
                               TaskDefinition* task) {
  DatabaseSourceSpec* spec = item.source;
  name_ = countedtext_to_string(item.alias);
  // Without an alias a table source is called after its table and a function source after its
  // module; a query has nothing to fall back on and ends in 1477.
  if (name_.empty() && spec->sourceKind == kInputAccessTable) {
    name_ = countedtext_to_string(static_cast<const TableSpec*>(spec->detail)->tableName);
  } else if (name_.empty() && spec->sourceKind == kAccessFunction && spec->detail != nullptr) {
    const auto* function = static_cast<const FunctionModuleSpec*>(spec->detail);
    name_ = countedtext_to_string(function->functionName);
  }
  if (name_.empty()) {
    vhck_report(kMsgSqlWithoutAlias, 32, at);
    return false;
  }
  std::unique_ptr<TDatabaseAccessParams> access;
  if (spec->sourceKind == kInputAccessTable) {
    auto* table = static_cast<TableSpec*>(spec->detail);
    // A table that is read may come with mode 0 or 1 only; 0 is then settled as 1, and another
    // mode is an internal error.
    if (table->writeMode != 0 && table->writeMode != kDispositionRead) {
      vhinterr("vhdatabaseinputspec", 1);
    }
    table->writeMode = kDispositionRead;
    access = std::make_unique<TDatabaseTableAccessParams>();
  } else if (spec->sourceKind == kInputAccessSql) {
    access = std::make_unique<TDatabaseSQLAccessParams>();
  } else {
    access = std::make_unique<TDatabaseFunctionAccessParams>(task);
  }
  if (!access->setUp(*spec, 0)) return false;
  access->setName(name_);
  // The connection is fetched only after the set-up, which is the step that connects.
  auto* connection = static_cast<HalvornEngineDatabaseConnection*>(spec->connection->connection);
  TValidationExceptionReporter reporter;
  int32_t dbmsId = 0;
  if (!connection->getDbmsId(&dbmsId, &reporter)) {
    vhck_report(kInputMsgNoDescription, 32, &spec->connectionLocation);
    return false;
  }
  HalvornEngineDatabaseInput* input = nullptr;
  if (!connection->createDatabaseInput(access.get(), &reporter, &input) || input == nullptr) {
    delete input;
    return false;
  }
  input_.reset(input);
  // The columns; the database layer's cause goes with 2116.
  reporter.setPendingMessages(vhmsg_new_record(kMsgNoColumns, 32, 1, kInsertText, name_.data(),
                                               static_cast<int>(name_.size())));
  HalvornEngineDatabaseColumnDescriptionArray* described = nullptr;
  bool describedOk = false;
  try {
    describedOk = input_->getColumnDescriptions(&reporter, &described, false);
  } catch (const AbstractExceptionWithStatus& exception) {
    // The failure is reported while 2116 is still pending; the reset below then runs on both the
    // normal and the failing path.
    halvornengine_report_failure(exception, nullptr, &reporter, false);
    describedOk = false;
  }
  reporter.setPendingMessages(nullptr);
  // Ownership is taken before the result is tested, so an array handed out by a failed call is
  // freed too.
  std::unique_ptr<HalvornEngineDatabaseColumnDescriptionArray> columns(described);
  if (!describedOk || columns == nullptr) return false;
  // Encoding 21 gives way to the connection's encoding before the layout is made, because every
  // column's field is filled with the item's encoding.
  if (item.encoding == 21) item.encoding = connection->getEncoding();
  return layout_.addSourceFields(*columns, item);
}
