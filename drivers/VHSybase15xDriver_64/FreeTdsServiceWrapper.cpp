// The Sybase service wrapper of the project over FreeTDS's Client-Library, CS-Library and bulk
// copy (ct_*, cs_*, blk_*): each operation of SybaseServiceWrapper is the one FreeTDS call it
// stands for, with the system's data-format and message records copied to and from FreeTDS's.
// The statuses and codes pass through unchanged (FreeTDS uses the Open Client values).
//
// The server is named in the freetds.conf that FreeTDS reads (FREETDSCONF names another).
//
// One thing the wrapper does itself: Client-Library writes a date as text in the form the
// context's date conversion format names (cs_dt_info with CS_DT_CONVFMT, handed to the context
// through its locale). FreeTDS accepts that setting and keeps its own form, which has no seconds
// ("Jan  1 1900  1:05PM"). When the context asks for CS_DATES_LONG, date columns bound as text
// are bound in their own form instead and written as the long text after each fetch, and
// cs_convert of a date into text does the same, so seconds and milliseconds survive.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <bkpublic.h>
#include <ctpublic.h>

#include "common/DatabaseIo/Sybase/SybaseServiceWrapper.h"

// The codes the Sybase access passes are FreeTDS's own.
static_assert(sybase::kSucceed == CS_SUCCEED && sybase::kFail == CS_FAIL);
static_assert(sybase::kMemoryError == CS_MEM_ERROR);
static_assert(sybase::kEndData == CS_END_DATA && sybase::kEndResults == CS_END_RESULTS);
static_assert(sybase::kUnused == CS_UNUSED && sybase::kVersion125 == CS_VERSION_125);
static_assert(sybase::kGet == CS_GET && sybase::kSet == CS_SET && sybase::kClear == CS_CLEAR &&
              sybase::kInit == CS_INIT && sybase::kStatus == CS_STATUS);
static_assert(sybase::kClientMessage == CS_CLIENTMSG_TYPE &&
              sybase::kServerMessage == CS_SERVERMSG_TYPE);
static_assert(sybase::kForceExit == CS_FORCE_EXIT && sybase::kForceClose == CS_FORCE_CLOSE);
static_assert(sybase::kPropertyUserName == CS_USERNAME && sybase::kPropertyPassword == CS_PASSWORD &&
              sybase::kPropertyBulkLogin == CS_BULK_LOGIN && sybase::kPropertyLocale == CS_LOC_PROP);
static_assert(sybase::kOptionFormatOnly == CS_OPT_FORMATONLY);
static_assert(sybase::kLanguageCommand == CS_LANG_CMD && sybase::kRpcCommand == CS_RPC_CMD &&
              sybase::kRecompile == CS_NO_RECOMPILE);
static_assert(sybase::kCancelCurrent == CS_CANCEL_CURRENT && sybase::kCancelAll == CS_CANCEL_ALL);
static_assert(sybase::kRowCount == CS_ROW_COUNT && sybase::kColumnCount == CS_NUMDATA);
static_assert(sybase::kRowResult == CS_ROW_RESULT && sybase::kParameterResult == CS_PARAM_RESULT &&
              sybase::kStatusResult == CS_STATUS_RESULT && sybase::kCommandDone == CS_CMD_DONE &&
              sybase::kCommandSucceed == CS_CMD_SUCCEED && sybase::kCommandFail == CS_CMD_FAIL &&
              sybase::kDescribeResult == CS_DESCRIBE_RESULT);
static_assert(sybase::kDynamicDeallocate == CS_DEALLOC && sybase::kDynamicPrepare == CS_PREPARE &&
              sybase::kDynamicExecute == CS_EXECUTE &&
              sybase::kDynamicDescribeInput == CS_DESCRIBE_INPUT);
static_assert(sybase::kInputValue == CS_INPUTVALUE && sybase::kNullTerminated == CS_FMT_NULLTERM &&
              sybase::kCanBeNull == CS_CANBENULL);
static_assert(sybase::kBulkIn == CS_BLK_IN && sybase::kBulkBatch == CS_BLK_BATCH &&
              sybase::kBulkAll == CS_BLK_ALL && sybase::kBulkCancel == CS_BLK_CANCEL);
static_assert(sybase::kMaxMessage == CS_MAX_MSG && sybase::kMaxName == CS_MAX_NAME);
static_assert(sizeof(SybaseDataFormat) == sizeof(CS_DATAFMT));

namespace {

CS_DATAFMT toFreeTds(const SybaseDataFormat* format) {
  CS_DATAFMT f;
  std::memset(&f, 0, sizeof f);
  if (format == nullptr) return f;
  std::memcpy(f.name, format->name, sizeof f.name);
  f.namelen = format->nameLength;
  f.datatype = format->dataType;
  f.format = format->format;
  f.maxlength = format->maximumLength;
  f.scale = format->scale;
  f.precision = format->precision;
  f.status = format->status;
  f.count = format->count;
  f.usertype = format->userType;
  f.locale = static_cast<CS_LOCALE*>(format->locale);
  return f;
}

void fromFreeTds(const CS_DATAFMT& f, SybaseDataFormat* format) {
  std::memcpy(format->name, f.name, sizeof format->name);
  format->nameLength = f.namelen;
  format->dataType = f.datatype;
  format->format = f.format;
  format->maximumLength = f.maxlength;
  format->scale = f.scale;
  format->precision = f.precision;
  format->status = f.status;
  format->count = f.count;
  format->userType = f.usertype;
  format->locale = f.locale;
}

// Diagnostics: counts and clears pass through; a message is read into FreeTDS's record and
// copied into the system's.
template <typename Call>
CS_RETCODE diagnostics(Call call, CS_INT action, CS_INT kind, CS_INT index, void* buffer) {
  if (action != CS_GET) return call(action, kind, index, buffer);
  if (kind == CS_SERVERMSG_TYPE) {
    CS_SERVERMSG message;
    std::memset(&message, 0, sizeof message);
    const CS_RETCODE status = call(action, kind, index, &message);
    if (status == CS_SUCCEED && buffer != nullptr) {
      auto* out = static_cast<SybaseServerMessage*>(buffer);
      out->number = message.msgnumber;
      out->state = message.state;
      out->severity = message.severity;
      std::memcpy(out->text, message.text, sizeof out->text);
      out->textLength = message.textlen;
    }
    return status;
  }
  CS_CLIENTMSG message;
  std::memset(&message, 0, sizeof message);
  const CS_RETCODE status = call(action, kind, index, &message);
  if (status == CS_SUCCEED && buffer != nullptr) {
    auto* out = static_cast<SybaseClientMessage*>(buffer);
    out->severity = message.severity;
    out->number = message.msgnumber;
    std::memcpy(out->text, message.msgstring, sizeof out->text);
    out->textLength = message.msgstringlen;
  }
  return status;
}

bool isDateType(CS_INT type) {
  return type == CS_DATETIME_TYPE || type == CS_DATETIME4_TYPE || type == CS_DATE_TYPE ||
         type == CS_TIME_TYPE;
}

// The long text of a date value as Client-Library writes it under CS_DATES_LONG: month name,
// day, year, then hours 1-12, minutes, seconds, milliseconds and AM/PM ("Jan  5 2023  9:05:03:
// 123AM", 26 characters; day and hour blank-padded); a date alone is its first 11 characters, a
// time alone the last 14. A target of 26 characters or more takes the whole form whatever the
// type. Answers the length written, or -1 when the value cannot be cracked or does not fit.
CS_INT longDateText(CS_CONTEXT* context, CS_INT type, const void* value, char* out,
                    CS_INT room) {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  CS_DATEREC date;
  std::memset(&date, 0, sizeof date);
  if (cs_dt_crack(context, type, const_cast<void*>(value), &date) != CS_SUCCEED) return -1;
  if (date.datemonth < 0 || date.datemonth > 11) return -1;
  const bool whole = room >= 26 || type == CS_DATETIME_TYPE || type == CS_DATETIME4_TYPE;
  const bool dateOnly = !whole && type == CS_DATE_TYPE;
  const bool timeOnly = !whole && type == CS_TIME_TYPE;
  const int hour = date.datehour % 12 == 0 ? 12 : date.datehour % 12;
  char text[40];
  int n = 0;
  if (!timeOnly) {
    n = std::snprintf(text, sizeof text, "%.3s %2d %04d", kMonths + 3 * date.datemonth,
                      static_cast<int>(date.datedmonth), static_cast<int>(date.dateyear));
  }
  if (!dateOnly) {
    n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%s%2d:%02d:%02d:%03d%s",
                       timeOnly ? "" : " ", hour, static_cast<int>(date.dateminute),
                       static_cast<int>(date.datesecond), static_cast<int>(date.datemsecond),
                       date.datehour < 12 ? "AM" : "PM");
  }
  if (n <= 0 || n > room) return -1;
  std::memcpy(out, text, static_cast<size_t>(n));
  return n;
}

// Finishes a text of n characters in an area of the given length as the format asks (padded
// with blanks or zero bytes, or ended by a zero byte when there is room); answers the length the
// client reports for it.
CS_INT finishText(char* text, CS_INT n, CS_INT length, CS_INT format) {
  if (n < length && (format == CS_FMT_PADBLANK || format == CS_FMT_PADNULL)) {
    std::memset(text + n, format == CS_FMT_PADBLANK ? ' ' : '\0', static_cast<size_t>(length - n));
    return length;
  }
  if (n < length && format == CS_FMT_NULLTERM) text[n] = '\0';
  return format == CS_FMT_PADBLANK || format == CS_FMT_PADNULL ? length : n;
}

// A date column of a command bound as text while the long date form is asked for: FreeTDS fills
// the value arrays in the column's own form; after each fetch the caller's text areas are written
// from them.
struct DateColumn {
  CS_INT item = 0;
  CS_INT type = 0;
  CS_INT format = CS_FMT_UNUSED;  // the caller's padding
  CS_INT length = 0;              // of each text area
  char* texts = nullptr;
  CS_INT* lengths = nullptr;
  CS_SMALLINT* indicators = nullptr;
  std::vector<CS_DATETIME> values;  // large enough for each of the four date forms
  std::vector<CS_SMALLINT> valueIndicators;
};

// What was asked of a command since it was last initiated: Client-Library leaves a command idle
// once its results are read, while the system sends an initiated command again for every row;
// such a send initiates it again and binds the same parameters (whose values are read at send).
struct CommandRecord {
  bool dynamic = false;
  CS_INT kind = 0;
  std::string id;
  std::string text;
  bool textGiven = false;
  CS_INT option = CS_UNUSED;
  struct Parameter {
    CS_DATAFMT format;
    void* data;
    CS_INT* lengths;
    CS_SMALLINT* indicators;
  };
  std::vector<Parameter> parameters;
  bool sent = false;
  std::vector<DateColumn> dates;  // of the current result set
};

class FreeTdsServiceWrapper : public SybaseServiceWrapper {
 public:
  int32_t allocateContext(int32_t version, void** context) override {
    CS_CONTEXT* made = nullptr;
    const CS_RETCODE status = cs_ctx_alloc(version, &made);
    *context = made;
    return status;
  }
  int32_t initializeClientLibrary(void* context, int32_t version) override {
    return ct_init(static_cast<CS_CONTEXT*>(context), version);
  }
  int32_t exitClientLibrary(void* context, int32_t option) override {
    return ct_exit(static_cast<CS_CONTEXT*>(context), option);
  }
  int32_t dropContext(void* context) override {
    forget(dateForms_, context);
    return cs_ctx_drop(static_cast<CS_CONTEXT*>(context));
  }
  int32_t allocateConnection(void* context, void** connection) override {
    CS_CONNECTION* made = nullptr;
    const CS_RETCODE status = ct_con_alloc(static_cast<CS_CONTEXT*>(context), &made);
    *connection = made;
    if (status == CS_SUCCEED) remember(parents_, made, context);
    return status;
  }
  int32_t connect(void* connection, const char* server, int32_t length) override {
    return ct_connect(static_cast<CS_CONNECTION*>(connection), const_cast<char*>(server), length);
  }
  int32_t closeConnection(void* connection, int32_t option) override {
    return ct_close(static_cast<CS_CONNECTION*>(connection), option);
  }
  int32_t dropConnection(void* connection) override {
    forget(parents_, connection);
    return ct_con_drop(static_cast<CS_CONNECTION*>(connection));
  }
  int32_t connectionProperties(void* connection, int32_t action, int32_t property, void* buffer,
                               int32_t length, int32_t* outLength) override {
    return ct_con_props(static_cast<CS_CONNECTION*>(connection), action, property, buffer, length,
                        outLength);
  }
  int32_t connectionOptions(void* connection, int32_t action, int32_t option, void* buffer,
                            int32_t length, int32_t* outLength) override {
    return ct_options(static_cast<CS_CONNECTION*>(connection), action, option, buffer, length,
                      outLength);
  }
  int32_t allocateCommand(void* connection, void** command) override {
    CS_COMMAND* made = nullptr;
    const CS_RETCODE status = ct_cmd_alloc(static_cast<CS_CONNECTION*>(connection), &made);
    *command = made;
    if (status == CS_SUCCEED) remember(parents_, made, connection);
    return status;
  }
  int32_t initiateCommand(void* command, int32_t kind, const char* text, int32_t length,
                          int32_t option) override {
    CommandRecord& record = records_[command];
    record = CommandRecord();
    record.kind = kind;
    record.text.assign(text, static_cast<size_t>(length < 0 ? 0 : length));
    record.option = option;
    return ct_command(static_cast<CS_COMMAND*>(command), kind, text, length, option);
  }
  int32_t dynamicCommand(void* command, int32_t kind, const char* id, int32_t idLength,
                         const char* text, int32_t length) override {
    CommandRecord& record = records_[command];
    record = CommandRecord();
    record.dynamic = true;
    record.kind = kind;
    record.id.assign(id, static_cast<size_t>(idLength));
    record.textGiven = text != nullptr;
    if (text != nullptr) record.text.assign(text, static_cast<size_t>(length < 0 ? 0 : length));
    return ct_dynamic(static_cast<CS_COMMAND*>(command), kind, const_cast<char*>(id), idLength,
                      const_cast<char*>(text), length);
  }
  int32_t send(void* command) override {
    auto* cmd = static_cast<CS_COMMAND*>(command);
    auto found = records_.find(command);
    if (found != records_.end() && found->second.sent) {
      CommandRecord& record = found->second;
      CS_RETCODE status =
          record.dynamic
              ? ct_dynamic(cmd, record.kind, &record.id[0], static_cast<CS_INT>(record.id.size()),
                           record.textGiven ? &record.text[0] : nullptr,
                           record.textGiven ? static_cast<CS_INT>(record.text.size()) : CS_UNUSED)
              : ct_command(cmd, record.kind, record.text.data(),
                           static_cast<CS_INT>(record.text.size()), record.option);
      for (CommandRecord::Parameter& p : record.parameters) {
        if (status != CS_SUCCEED) break;
        status = ct_setparam(cmd, &p.format, p.data, p.lengths, p.indicators);
      }
      if (status != CS_SUCCEED) return status;
    }
    if (found != records_.end()) found->second.sent = true;
    return ct_send(cmd);
  }
  int32_t cancel(void* connection, void* command, int32_t kind) override {
    return ct_cancel(static_cast<CS_CONNECTION*>(connection), static_cast<CS_COMMAND*>(command),
                     kind);
  }
  int32_t dropCommand(void* command) override {
    records_.erase(command);
    forget(parents_, command);
    return ct_cmd_drop(static_cast<CS_COMMAND*>(command));
  }
  int32_t describe(void* command, int32_t item, SybaseDataFormat* format) override {
    CS_DATAFMT f;
    std::memset(&f, 0, sizeof f);
    const CS_RETCODE status = ct_describe(static_cast<CS_COMMAND*>(command), item, &f);
    if (status == CS_SUCCEED) fromFreeTds(f, format);
    return status;
  }
  int32_t resultInformation(void* command, int32_t kind, void* buffer, int32_t length,
                            int32_t* outLength) override {
    return ct_res_info(static_cast<CS_COMMAND*>(command), kind, buffer, length, outLength);
  }
  int32_t bind(void* command, int32_t item, SybaseDataFormat* format, void* buffer,
               int32_t* lengths, int16_t* indicators) override {
    auto* cmd = static_cast<CS_COMMAND*>(command);
    CS_DATAFMT f = toFreeTds(format);
    CommandRecord& record = records_[command];
    for (size_t i = 0; i < record.dates.size(); ++i) {
      if (record.dates[i].item == item) {
        record.dates.erase(record.dates.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
    CS_DATAFMT column;
    std::memset(&column, 0, sizeof column);
    if (f.datatype != CS_CHAR_TYPE || buffer == nullptr || f.maxlength <= 0 ||
        lookUp(dateForms_, contextOf(command)) != CS_DATES_LONG ||
        ct_describe(cmd, item, &column) != CS_SUCCEED || !isDateType(column.datatype)) {
      return ct_bind(cmd, item, &f, buffer, lengths, indicators);
    }
    DateColumn date;
    date.item = item;
    date.type = column.datatype;
    date.format = f.format;
    date.length = f.maxlength;
    date.texts = static_cast<char*>(buffer);
    date.lengths = lengths;
    date.indicators = indicators;
    const size_t rows = static_cast<size_t>(f.count > 1 ? f.count : 1);
    date.values.resize(rows);
    date.valueIndicators.resize(rows);
    CS_DATAFMT own;
    std::memset(&own, 0, sizeof own);
    own.datatype = column.datatype;
    own.maxlength = static_cast<CS_INT>(sizeof(CS_DATETIME));
    own.count = f.count;
    own.format = CS_FMT_UNUSED;
    const CS_RETCODE status = ct_bind(cmd, item, &own, date.values.data(), nullptr,
                                      date.valueIndicators.data());
    if (status == CS_SUCCEED) record.dates.push_back(std::move(date));
    return status;
  }
  int32_t setParameter(void* command, SybaseDataFormat* format, void* data, int32_t* lengths,
                       int16_t* indicators) override {
    CS_DATAFMT f = toFreeTds(format);
    records_[command].parameters.push_back({f, data, lengths, indicators});
    return ct_setparam(static_cast<CS_COMMAND*>(command), &f, data, lengths, indicators);
  }
  int32_t results(void* command, int32_t* resultType) override {
    // Bindings belong to one result set.
    auto found = records_.find(command);
    if (found != records_.end()) found->second.dates.clear();
    return ct_results(static_cast<CS_COMMAND*>(command), resultType);
  }
  int32_t fetch(void* command, int32_t type, int32_t offset, int32_t option,
                int32_t* rowsRead) override {
    CS_INT rows = 0;
    const CS_RETCODE status =
        ct_fetch(static_cast<CS_COMMAND*>(command), type, offset, option, &rows);
    if (rowsRead != nullptr) *rowsRead = rows;
    if (status != CS_SUCCEED && status != CS_ROW_FAIL) return status;
    auto found = records_.find(command);
    if (found == records_.end() || found->second.dates.empty()) return status;
    auto* context = static_cast<CS_CONTEXT*>(contextOf(command));
    CS_RETCODE result = status;
    for (DateColumn& date : found->second.dates) {
      for (CS_INT r = 0; r < rows && static_cast<size_t>(r) < date.values.size(); ++r) {
        char* text = date.texts + static_cast<size_t>(r) * static_cast<size_t>(date.length);
        const bool null = date.valueIndicators[static_cast<size_t>(r)] == -1;
        CS_INT n = null ? 0 : longDateText(context, date.type, &date.values[static_cast<size_t>(r)],
                                           text, date.length);
        if (n < 0) {
          // As Client-Library reports a value that does not fit its text area.
          n = 0;
          result = CS_ROW_FAIL;
        }
        const CS_INT length = finishText(text, n, date.length, date.format);
        if (date.lengths != nullptr) date.lengths[r] = length;
        if (date.indicators != nullptr) date.indicators[r] = null ? -1 : 0;
      }
    }
    return result;
  }
  int32_t connectionDiagnostics(void* connection, int32_t action, int32_t kind, int32_t index,
                                void* buffer) override {
    auto* con = static_cast<CS_CONNECTION*>(connection);
    return diagnostics(
        [con](CS_INT a, CS_INT k, CS_INT i, void* b) { return ct_diag(con, a, k, i, b); }, action,
        kind, index, buffer);
  }
  int32_t contextDiagnostics(void* context, int32_t action, int32_t kind, int32_t index,
                             void* buffer) override {
    auto* ctx = static_cast<CS_CONTEXT*>(context);
    return diagnostics(
        [ctx](CS_INT a, CS_INT k, CS_INT i, void* b) { return cs_diag(ctx, a, k, i, b); }, action,
        kind, index, buffer);
  }
  int32_t contextConfiguration(void* context, int32_t action, int32_t property, void* buffer,
                               int32_t length, int32_t* outLength) override {
    // FreeTDS takes the context's locale (CS_LOC_PROP) through ct_config, as the others.
    const CS_RETCODE status = ct_config(static_cast<CS_CONTEXT*>(context), action, property,
                                        buffer, length, outLength);
    if (status == CS_SUCCEED && action == CS_SET && property == CS_LOC_PROP) {
      remember(dateForms_, context, lookUp(dateForms_, buffer));
    }
    return status;
  }
  int32_t allocateLocale(void* context, void** locale) override {
    CS_LOCALE* made = nullptr;
    const CS_RETCODE status = cs_loc_alloc(static_cast<CS_CONTEXT*>(context), &made);
    *locale = made;
    return status;
  }
  int32_t dropLocale(void* context, void* locale) override {
    forget(dateForms_, locale);
    return cs_loc_drop(static_cast<CS_CONTEXT*>(context), static_cast<CS_LOCALE*>(locale));
  }
  int32_t dateTimeInformation(void* context, int32_t action, void* locale, int32_t kind,
                              int32_t item, void* buffer, int32_t length,
                              int32_t* outLength) override {
    const CS_RETCODE status =
        cs_dt_info(static_cast<CS_CONTEXT*>(context), action, static_cast<CS_LOCALE*>(locale),
                   kind, item, buffer, length, outLength);
    if (status == CS_SUCCEED && action == CS_SET && kind == CS_DT_CONVFMT && buffer != nullptr &&
        length >= static_cast<int32_t>(sizeof(CS_INT))) {
      CS_INT form = 0;
      std::memcpy(&form, buffer, sizeof form);
      remember(dateForms_, locale != nullptr ? locale : context, form);
    }
    return status;
  }
  int32_t convert(void* context, SybaseDataFormat* sourceFormat, const void* source,
                  SybaseDataFormat* targetFormat, void* target, int32_t* outLength) override {
    CS_DATAFMT from = toFreeTds(sourceFormat);
    CS_DATAFMT to = toFreeTds(targetFormat);
    if (isDateType(from.datatype) && to.datatype == CS_CHAR_TYPE && source != nullptr &&
        target != nullptr && lookUp(dateForms_, context) == CS_DATES_LONG) {
      const CS_INT n = longDateText(static_cast<CS_CONTEXT*>(context), from.datatype, source,
                                    static_cast<char*>(target), to.maxlength);
      if (n >= 0) {
        const CS_INT length =
            finishText(static_cast<char*>(target), n, to.maxlength, to.format);
        if (outLength != nullptr) *outLength = length;
        return CS_SUCCEED;
      }
    }
    return cs_convert(static_cast<CS_CONTEXT*>(context), &from, const_cast<void*>(source), &to,
                      target, outLength);
  }
  int32_t allocateBulkCopy(void* connection, int32_t version, void** descriptor) override {
    CS_BLKDESC* made = nullptr;
    const CS_RETCODE status = blk_alloc(static_cast<CS_CONNECTION*>(connection), version, &made);
    *descriptor = made;
    return status;
  }
  int32_t bulkCopyProperties(void* descriptor, int32_t action, int32_t property, void* buffer,
                             int32_t length, int32_t* outLength) override {
    return blk_props(static_cast<CS_BLKDESC*>(descriptor), action, property, buffer, length,
                     outLength);
  }
  int32_t initializeBulkCopy(void* descriptor, int32_t direction, const char* table,
                             int32_t length) override {
    return blk_init(static_cast<CS_BLKDESC*>(descriptor), direction, const_cast<char*>(table),
                    length);
  }
  int32_t bindBulkCopyColumn(void* descriptor, int32_t column, SybaseDataFormat* format,
                             void* data, int32_t* lengths, int16_t* indicators) override {
    CS_DATAFMT f = toFreeTds(format);
    return blk_bind(static_cast<CS_BLKDESC*>(descriptor), column, &f, data, lengths, indicators);
  }
  int32_t transferBulkCopyRows(void* descriptor, int32_t* rows) override {
    return blk_rowxfer_mult(static_cast<CS_BLKDESC*>(descriptor), rows);
  }
  int32_t finishBulkCopy(void* descriptor, int32_t kind, int32_t* rows) override {
    return blk_done(static_cast<CS_BLKDESC*>(descriptor), kind, rows);
  }
  int32_t dropBulkCopy(void* descriptor) override {
    return blk_drop(static_cast<CS_BLKDESC*>(descriptor));
  }

 private:
  // Handle maps under the object's lock: the date form of each locale and context (0 until one
  // is set) and the parent of each connection and command.
  void remember(std::map<void*, void*>& map, void* key, void* value) {
    std::lock_guard<std::mutex> lock(mutex_);
    map[key] = value;
  }
  void remember(std::map<void*, CS_INT>& map, void* key, CS_INT value) {
    std::lock_guard<std::mutex> lock(mutex_);
    map[key] = value;
  }
  template <typename Map>
  void forget(Map& map, void* key) {
    std::lock_guard<std::mutex> lock(mutex_);
    map.erase(key);
  }
  CS_INT lookUp(const std::map<void*, CS_INT>& map, void* key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = map.find(key);
    return found != map.end() ? found->second : 0;
  }
  // The context a command was made under.
  void* contextOf(void* command) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto connection = parents_.find(command);
    if (connection == parents_.end()) return nullptr;
    auto context = parents_.find(connection->second);
    return context != parents_.end() ? context->second : nullptr;
  }

  std::map<void*, CS_INT> dateForms_;
  std::map<void*, void*> parents_;
  // Per command; a command is used by one thread at a time, but the object serves every
  // connection of the driver.
  std::map<void*, CommandRecord> recordsOf_;
  std::mutex mutex_;
  struct Records {
    FreeTdsServiceWrapper* owner;
    CommandRecord& operator[](void* key) {
      std::lock_guard<std::mutex> lock(owner->mutex_);
      return owner->recordsOf_[key];
    }
    std::map<void*, CommandRecord>::iterator find(void* key) {
      std::lock_guard<std::mutex> lock(owner->mutex_);
      return owner->recordsOf_.find(key);
    }
    std::map<void*, CommandRecord>::iterator end() {
      std::lock_guard<std::mutex> lock(owner->mutex_);
      return owner->recordsOf_.end();
    }
    void erase(void* key) {
      std::lock_guard<std::mutex> lock(owner->mutex_);
      owner->recordsOf_.erase(key);
    }
  };
  Records records_{this};
};

}  // namespace

extern "C" __attribute__((visibility("default"))) SybaseServiceWrapper*
getSybaseServiceWrapperObject() {
  return new FreeTdsServiceWrapper();
}
