// Specifications of database targets; see vhdatabaseoutputspec.h.
#include "engine/definitions/vhdatabaseoutputspec.h"

#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/Generic/Utilities/CountedTextString.h"
#include "common/HalvornEngine/HalvornEngineInterfaces.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "common/StageController/HalvornUserRecordId.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhdatabaseaccessparams.h"

namespace {

// Builds a database target: the access is set up, the connection creates the database output, the
// reformat's items become layout fields, and a set-of-values descriptor is derived from those
// fields. The output receives the descriptor first and the layout last, and its answer to the
// layout decides the result. Message 2105 is held pending only around the two calls into the
// database layer that can refuse the target, so other reports do not carry it.
constexpr int kOutputMsgNoDescription = 1943;   // ODBCGETDBDESCRIPTIONFAILED
constexpr int kMsgTeradataSql = 2488;     // TDTNOSQL
constexpr int kMsgCannotOutput = 2105;    // TBLORCOL
constexpr int32_t kOutputAccessTable = 1;
constexpr int32_t kWriteInsert = 2;
constexpr int32_t kDbmsTeradata = 8;
constexpr int32_t kOutputKindOdbc = 5;
constexpr int32_t kRecordsWithLocaleText = 7;
constexpr int32_t kRecordsAsWritten = 8;

MessageRecord* cannotOutput(const std::string& name) {
  return vhmsg_new_record(kMsgCannotOutput, 32, 1, kInsertText, name.data(),
                          static_cast<int>(name.size()));
}

}  // namespace

// The output was given the descriptor by raw pointer and the layout by reference; both are
// members, destroyed after this body, so they outlive it.
TDatabaseOutputSpec::~TDatabaseOutputSpec() { output_.reset(); }

// Goes on after an item that fails, so one pass checks them all, and appends the failed field as
// well, which keeps one layout field per item in list order.
bool TDatabaseOutputSpec::addTargetFields(LayoutItem* firstItem, FieldResolutionContext* context,
                                          TaskDefinition* task) {
  bool result = true;
  for (LayoutItem* item = firstItem; item != nullptr; item = item->next) {
    auto field = std::make_unique<TDatabaseFieldSpec>();
    if (!field->fillFromTargetField(item, context, task)) result = false;
    layout_.append(std::move(field));
  }
  return result;
}

bool TDatabaseOutputSpec::build(DatabaseTargetItem& item, LayoutItem* firstItem,
                                FieldResolutionContext* context, TaskDefinition* task) {
  DatabaseSourceSpec* spec = item.target;
  std::unique_ptr<TDatabaseAccessParams> access;
  if (spec->sourceKind == kOutputAccessTable) {
    auto* table = static_cast<TableSpec*>(spec->detail);
    // Only an unset mode becomes insert; a mode the task gave is kept.
    if (table->writeMode == 0) table->writeMode = kWriteInsert;
    name_ = countedtext_to_string(table->tableName);
    access = std::make_unique<TDatabaseTableAccessParams>();
  } else {
    name_ = countedtext_to_string(static_cast<const SqlText*>(spec->detail)->text);
    access = std::make_unique<TDatabaseSQLAccessParams>();
  }
  access->setName(name_);
  if (!access->setUp(*spec, 1)) return false;
  auto* connection = static_cast<HalvornEngineDatabaseConnection*>(spec->connection->connection);
  TValidationExceptionReporter reporter;
  int32_t dbmsId = 0;
  if (!connection->getDbmsId(&dbmsId, &reporter)) {
    vhck_report(kOutputMsgNoDescription, 32, &spec->connectionLocation);
    return false;
  }
  // SQL text for a Teradata target is accepted only over a connection of kind 5; a table target
  // passes with either kind.
  if (dbmsId == kDbmsTeradata && spec->sourceKind != kOutputAccessTable &&
      spec->connection->dbmsKind != kOutputKindOdbc) {
    vhperr(kMsgTeradataSql, 32, nullptr, 0);
    return false;
  }
  reporter.setPendingMessages(cannotOutput(name_));
  HalvornEngineDatabaseOutput* output = nullptr;
  const bool created = connection->createDatabaseOutput(access.get(), &reporter, &output);
  reporter.setPendingMessages(nullptr);
  if (!created || output == nullptr) {
    delete output;
    return false;
  }
  output_.reset(output);
  if (!addTargetFields(firstItem, context, task)) return false;
  if (item.treatAs != kRecordsWithLocaleText && item.treatAs != kRecordsAsWritten) {
    vhinterr("vhdatabaseoutputspec", 1);
  }
  // This comes before the descriptor is filled, so the formats taken below are those the fields
  // have after the change.
  if (item.treatAs == kRecordsWithLocaleText) {
    for (int32_t i = 0; i < layout_.getFieldCount(); ++i) layout_.getFieldSpec(i)->asciiToLocale();
  }
  // The records the engine writes: every value at its place, its indicator before it.
  auto* descriptor = dynamic_cast<SetOfValuesRecordDescriptor*>(newSetOfValuesRecordDescriptor());
  if (descriptor == nullptr) vhinterr("vhdatabaseoutputspec", 2);
  // The member owns the descriptor from here on; the local pointer stays in use for the calls that
  // need the set-of-values type.
  descriptor_.reset(descriptor);
  // The order of these calls is the order of the values in the record. With a nullable A and a B
  // that is not nullable, the values are A's indicator, A, B, while the record value is composed
  // of A and B only.
  for (int32_t i = 0; i < layout_.getFieldCount(); ++i) {
    const TDatabaseFieldSpec* field = layout_.getFieldSpec(i);
    if (field->hasNullIndicator()) {
      descriptor->addValue(*field->getNullIndicatorValueId(), field->getNullIndicatorFormat());
    }
    descriptor->addValue(*field->getValueId(), field->getValueFormat());
    descriptor->addRecordValueComponent(*field->getValueId());
  }
  // The user record as a whole is the composite of the components added above.
  descriptor->setRecordValueId(HalvornUserRecordId());
  output_->setRecordHandler(descriptor);
  reporter.setPendingMessages(cannotOutput(name_));
  const bool accepted = output_->setRecordLayout(layout_, &reporter);
  reporter.setPendingMessages(nullptr);
  return accepted;
}
