// The SAP access against the wrapper stand-in: logons and their diagnosis, the system list of
// the configuration file, the parameter tree the function object describes, function-module
// reads (columns, rows, import values and their rejection, one call per import set) and the
// browsing statements.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/ImportParameterReader.h"
#include "common/DatabaseIo/SAP/SapBindBuffer.h"
#include "common/DatabaseIo/SAP/SapBrowsingSqlStatements.h"
#include "common/DatabaseIo/SAP/SapCLIEnvironmentWithExceptions.h"
#include "common/DatabaseIo/SAP/SapColumnFormat.h"
#include "common/DatabaseIo/SAP/SapFunctionModuleParameterInfo.h"
#include "common/DatabaseIo/SAP/SapReadSqlStatement.h"
#include "common/DatabaseIo/SAP/SapSystemConnection.h"
#include "common/DatabaseIo/SAP/SapSystemDriver.h"
#include "common/DatabaseIo/SapBrowsingTypes.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/Generic/Utilities/TimeTraceReporter.h"
#include "common/Generic/Utilities/TimeTraceTable.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/HalvornEngine/HalvornEngineDatabaseDescriptions.h"
#include "common/HalvornEngine/HalvornEngineDatabaseDriverAdapters.h"
#include "common/HalvornEngine/HalvornEngineExecutionEnvironment.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

// Keeps a copy of each message it is given, in order of arrival, so that a test can look at the
// messages after the statement that wrote them is closed.
class KeepingWriter : public MessageWriterInterface {
 public:
  void writeMessage(const StatusMessage& message) override { messages.emplace_back(message); }
  std::vector<StatusMessage> messages;
};

// Makes a fixed-length character format in the local encoding. The caller owns the result, which
// outlives the creator used here; the tests put it in a unique_ptr.
ValueFormat* localText(uint32_t length) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedChar(length, kEncodingLocal);
  return creator->getValueFormat();
}

// A file that does not exist gives an empty string and no error. The log checks rely on this: a
// test that expects no call also holds when no log was written at all.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::string::size_type at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The numbers of a failure: the message first, then its associated messages.
std::vector<int> numbersOf(const StatusMessage& message) {
  std::vector<int> numbers{message.getMessageId()};
  for (const StatusMessage* associated : message.getAssociatedMessages()) {
    numbers.push_back(associated->getMessageId());
  }
  return numbers;
}

// Records of an import-parameter file, handed out one after the other.
class ListReader : public ImportParameterReader {
 public:
  explicit ListReader(std::vector<std::string> records) : records_(std::move(records)) {}
  bool open() override {
    ++opened;
    return true;
  }
  // The return value stands for success and stays true at the end of the list; the end itself is
  // told through the flag.
  bool readRecord(bool* end, const char** data, int32_t* length) override {
    *end = next_ >= records_.size();
    // At the end data and length are left unset, so the caller has to look at the flag before
    // using them.
    if (*end) return true;
    *data = records_[next_].data();
    *length = static_cast<int32_t>(records_[next_].size());
    // The pointer handed out refers to the string inside records_, which is not changed after
    // construction, so it stays valid as long as the reader lives.
    ++next_;
    return true;
  }
  bool close() override {
    ++closed;
    return true;
  }
  // Counted instead of kept as flags, so that a test can show that a whole run opens and closes
  // the reader exactly once.
  int opened = 0;
  int closed = 0;

 private:
  std::vector<std::string> records_;
  size_t next_ = 0;
};

class SapStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the generated name over the
    // X characters.
    char pattern[] = "/tmp/talvane-sap-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    log_ = dir_ + "/calls.log";
    setenv("TLVSAP_STANDIN_DIR", TALVANE_TEST_DATA, 1);
    setenv("TLVSAP_STANDIN_LOG", log_.c_str(), 1);
    // A value from the surrounding shell would change the diagnosis numbers and the system list,
    // so the tests start without one.
    unsetenv("RFC_INI");
    // Static, so the library is loaded once for all tests and stays loaded; the entry points found
    // in it remain valid. RTLD_NOW resolves its symbols at once, so a missing one fails the check
    // below and not some later call.
    static void* library = dlopen(
        (std::string(TALVANE_BINARY_DIR) + "/drivers/sap/libVHSap7xDriver_64.so").c_str(),
        RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    auto get = reinterpret_cast<ServiceWrapperGetEntryPoint>(dlsym(library, "getSapCLIEnvironment"));
    auto release =
        reinterpret_cast<ServiceWrapperDeleteEntryPoint>(dlsym(library, "deleteSapCLIEnvironment"));
    ASSERT_NE(get, nullptr);
    ASSERT_NE(release, nullptr);
    // No execution environment: the tests run outside a run of the engine, and the ones that need
    // an environment make their own.
    driver_.reset(new SapSystemDriver(nullptr));
    driver_->setServiceWrapper(get, release);
  }
  void TearDown() override {
    // The connection goes first, since it holds a bare pointer to the SAP environment that the
    // driver deletes and still needs it to log off.
    connection_.reset();
    driver_.reset();
    unsetenv("RFC_INI");
    unsetenv("TLVSAP_STANDIN_LOG");
    // The files must be removed before the directory, because rmdir removes only an empty one.
    std::remove(log_.c_str());
    std::remove((dir_ + "/sapnwrfc.ini").c_str());
    rmdir(dir_.c_str());
  }

  // A connection logged on as user with password and client.
  void logOn(const std::string& user = "u", const std::string& password = "p",
             const std::string& client = "800", const std::string& system = "PRD") {
    // A new connection for each logon; the one from an earlier logOn() is deleted here. If the
    // logon below throws, connection_ keeps the new object, not logged on.
    connection_.reset(static_cast<SapSystemConnection*>(driver_->createConnection()));
    DatabaseConnectionParameters parameters;
    parameters.databaseName = system;
    parameters.userName = user;
    // The parameters carry the password scrambled, because doConnect unscrambles it before it
    // checks and uses it.
    parameters.password = scramble_string(password);
    parameters.clientIdentifier = client;
    int32_t kind = 0;
    connection_->connect(parameters, kind, writer_);
  }

  // The message number of a failed logon.
  int logonFailure(const std::string& user, const std::string& password,
                   const std::string& client = "800", const std::string& system = "PRD") {
    try {
      logOn(user, password, client, system);
    } catch (const ExceptionWithStatus& failure) {
      return failure.getStatusMessage().getMessageId();
    }
    // 0 stands for a logon that worked, which lets the tests compare success and failure in the
    // same way.
    return 0;
  }

  // Opening the stream empties an existing file, so a second call replaces the systems of the
  // first instead of adding to them.
  void writeIni(const std::string& text) {
    std::ofstream out(dir_ + "/sapnwrfc.ini");
    out << text;
  }

  // The second argument must be true, as a read without a further connection is an internal error.
  // Each statement therefore has a logon of its own, and several can exist beside connection_.
  std::unique_ptr<SapReadSqlStatement> statement(const std::string& module) {
    std::unique_ptr<SapReadSqlStatement> read(
        dynamic_cast<SapReadSqlStatement*>(connection_->createStatementToRead(false, true)));
    read->setFunctionName(module);
    return read;
  }

  // The column names of the module's result for the extraction paths.
  std::vector<std::string> columnsOf(SapReadSqlStatement& read) {
    std::vector<std::string> names;
    const ColumnList& columns = read.describeColumns(writer_);
    // Columns are numbered from 1, so the count itself is the last valid number.
    for (int32_t n = 1; n <= columns.getColumnCount(); ++n) {
      names.push_back(columns.getColumnInformation(n).getName());
    }
    return names;
  }

  std::string dir_;
  std::string log_;
  KeepingWriter writer_;
  std::unique_ptr<SapSystemDriver> driver_;
  std::unique_ptr<SapSystemConnection> connection_;
};

TEST_F(SapStandIn, LogonChecksAndDiagnosis) {
  // Blank user, password and client fail before anything reaches the system.
  EXPECT_EQ(logonFailure("   ", "p"), 2731);
  // Tabs count as blanks here: the password is trimmed to nothing after it is unscrambled.
  EXPECT_EQ(logonFailure("u", " \t "), 2729);
  EXPECT_EQ(logonFailure("u", "p", "  "), 2728);
  // The three checks of doConnect throw before the connection object is asked to connect, so the
  // log has no logon line.
  EXPECT_EQ(readFile(log_).find("logon"), std::string::npos);
  // A wrong password is the system's error; an unknown system is diagnosed.
  EXPECT_EQ(logonFailure("u", "wrong"), 2735);
  // The same unknown system gives different numbers as the configuration appears step by step:
  // 2846 without RFC_INI, 2844 with the directory but no file, and 2845 with a file that does not
  // list it.
  EXPECT_EQ(logonFailure("u", "p", "800", "QAS"), 2846);
  setenv("RFC_INI", dir_.c_str(), 1);
  EXPECT_EQ(logonFailure("u", "p", "800", "QAS"), 2844);
  // Key and value are both in lower case, yet QAS counts as defined: the diagnosis ignores case,
  // where the system list takes only the exact key DEST.
  writeIni("DEST = PRD\ndest=qas\n");
  EXPECT_EQ(logonFailure("u", "p", "800", "QAS"), 2735);  // defined, yet not reached
  writeIni("DEST = PRD\n");
  EXPECT_EQ(logonFailure("u", "p", "800", "QAS"), 2845);
  // RFC_INI is still set here, which shows that the configuration file does not get in the way of
  // a logon that works.
  EXPECT_EQ(logonFailure("u", "p"), 0);
  EXPECT_EQ(connection_->getCurrentUser(), "u");
  // SAP offers no authentication kinds: any other than 0 is refused with 2976 naming SAP.
  connection_.reset(static_cast<SapSystemConnection*>(driver_->createConnection()));
  DatabaseConnectionParameters parameters;
  parameters.databaseName = "PRD";
  parameters.userName = "u";
  parameters.password = scramble_string("p");
  parameters.clientIdentifier = "800";
  // The other parameters are those of a logon that works, so only the kind can be the reason for
  // the refusal.
  parameters.authenticationKind = 2;
  int32_t kind = 0;
  try {
    connection_->connect(parameters, kind, writer_);
    ADD_FAILURE() << "kind 2 accepted";
  } catch (const ExceptionWithStatus& failure) {
    EXPECT_EQ(failure.getStatusMessage().getMessageId(), 2976);
    EXPECT_EQ(failure.getStatusMessage().getArguments().back(), "SAP");
  }
  // A refused kind must leave the connection not connected, or createStatementToRead would pass
  // its check.
  EXPECT_FALSE(connection_->isConnected());
}

TEST_F(SapStandIn, SystemListFromTheConfigurationFile) {
  // SetUp has removed RFC_INI, so no path can be built and the list stays empty without an error.
  EXPECT_TRUE(driver_->getDataSourceNames().empty());
  writeIni("DEST = PRD\nDEST=QAS\ndest=X\nASHOST=host\n");
  // The directory is given once without and once with a slash at its end; both must lead to the
  // same file.
  for (const std::string& directory : {dir_, dir_ + "/"}) {
    setenv("RFC_INI", directory.c_str(), 1);
    // Values come in file order. The entry dest=X is left out for its lower-case key, and ASHOST
    // is another key altogether.
    EXPECT_EQ(driver_->getDataSourceNames(), (std::vector<std::string>{"PRD", "QAS"}));
  }
}

TEST_F(SapStandIn, ParameterTree) {
  logOn();
  std::unique_ptr<SapReadSqlStatement> read = statement("Z_NESTED");
  FunctionModuleParameterInfoTree* tree = read->getFunctionModuleParameterInfoTree(writer_);
  ASSERT_NE(tree, nullptr);
  // The path starts with the module's name and is compared without regard to case: "lines",
  // "parts" and "p" find LINES, PARTS and P.
  FunctionModuleParameterInfo* part = tree->findNode({"Z_NESTED", "lines", "parts", "p"});
  ASSERT_NE(part, nullptr);
  // The dotted path leaves the module's name out and uses the names as the module has them, not as
  // the caller wrote them.
  EXPECT_EQ(part->getDottedPath(), "LINES.PARTS.P");
  // The texts of a column are the names of the levels above it, without the column's own name and
  // without the module.
  EXPECT_EQ(part->getColumnInformation().getTexts(), (std::vector<std::string>{"LINES", "PARTS"}));
  EXPECT_EQ(part->getDirection(), 3);  // a table parameter's fields take its direction
  EXPECT_TRUE(part->isOptional());
  FunctionModuleParameterInfo* head = tree->findNode({"Z_NESTED", "HEAD"});
  ASSERT_NE(head, nullptr);
  EXPECT_FALSE(head->isOptional());
  EXPECT_FALSE(head->isTable());
  EXPECT_TRUE(tree->findNode({"Z_NESTED", "LINES"})->isTable());
  EXPECT_EQ(tree->getIndexCount(), 7);
}

TEST_F(SapStandIn, ColumnsFollowTheTree) {
  logOn();
  std::unique_ptr<SapReadSqlStatement> read = statement("Z_ADDRESS");
  // A path that ends at a structure or table stands for all its fields: ADDR gives A and B, ITEMS
  // gives X and Y, in the order of the paths.
  read->setExtractionPaths({{"ADDR"}, {"ITEMS"}});
  EXPECT_EQ(columnsOf(*read), (std::vector<std::string>{"A", "B", "X", "Y"}));
  read = statement("Z_ADDRESS");
  // A path down to one field gives that field alone, and here too the case of the names does not
  // matter.
  read->setExtractionPaths({{"items", "y"}});
  EXPECT_EQ(columnsOf(*read), (std::vector<std::string>{"Y"}));
}

TEST_F(SapStandIn, DescriptionFailuresComeTogether) {
  logOn();
  // One failing description per entry: numbers holds the main message first and the associated
  // ones after it, as numbersOf returns them.
  struct Case {
    const char* module;
    std::vector<std::vector<std::string>> paths;
    std::vector<int> numbers;
  };
  // Two unknown paths give 2761 twice, so the description goes on after the first error. Fields of
  // two different tables give 2790, whether the tables are named by the paths or, without paths,
  // come from the whole module.
  const Case cases[] = {
      {"Z_ADDRESS", {{"NOSUCH"}, {"ALSO", "MISSING"}}, {2761, 2761}},
      {"Z_ADDRESS", {{"ITEMS", "X"}, {"NOSUCH"}}, {2761}},
      {"Z_TWO_TABLES", {}, {2790}},
      {"Z_TWO_TABLES", {{"ITEMS", "X"}, {"ORDERS", "Z"}}, {2790}},
      {"Z_EMPTY", {}, {2802}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<SapReadSqlStatement> read = statement(c.module);
    read->setExtractionPaths(c.paths);
    try {
      read->describeColumns(writer_);
      ADD_FAILURE() << c.module << " described";
    } catch (const ExceptionWithStatus& failure) {
      EXPECT_EQ(numbersOf(failure.getStatusMessage()), c.numbers) << c.module;
      // Both ways of reaching 2790 must name the two tables in one argument, in the module's
      // order.
      if (c.numbers[0] == 2790) {
        EXPECT_EQ(failure.getStatusMessage().getArguments()[0], "ITEMS,ORDERS");
      }
      // Only the first case has two paths and two numbers. The unknown paths must be reported in
      // the order given, the second as an associated message with its parts joined by a dot.
      if (c.paths.size() == 2 && c.numbers.size() == 2) {
        EXPECT_EQ(failure.getStatusMessage().getArguments()[0], "NOSUCH");
        EXPECT_EQ(failure.getStatusMessage().getAssociatedMessages()[0]->getArguments()[0],
                  "ALSO.MISSING");
      }
    }
  }
}

TEST_F(SapStandIn, HelperReadsTableRowsChosenByImport) {
  logOn();
  SapReadSqlStatementHelper call("Z_ADDRESS", connection_.get(), 2, true);
  // Five characters, just enough for "smith", so the value needs no padding.
  std::unique_ptr<ValueFormat> name(localText(5));
  call.addImportParameter("NAME", *name, "smith");
  // ADDR.A comes from a single structure and ITEMS.X from a table. The result has one row per
  // table row, with the structure's value repeated in each, hence s1 three times.
  for (const char* field : {"ADDR.A", "ITEMS.X"}) call.addOutputField(field);
  call.execute(writer_);
  std::vector<std::vector<std::string>> rows;
  call.readAllRows(writer_, rows);
  // Three rows through buffers of two: the call goes on in the next fetch.
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"s1", "x1"}, {"s1", "x2"}, {"s1", "x3"}}));
  // The rows need more than one buffer but must come from a single call, as a second call would
  // run the module again.
  EXPECT_EQ(countOf(readFile(log_), "call Z_ADDRESS NAME=smith"), 1);
}

// A layout of locale text fields of the lengths, under the columns' names.
RecordLayout textLayout(const std::vector<std::pair<std::string, uint32_t>>& fields) {
  RecordLayout layout;
  for (const auto& [name, length] : fields) {
    FieldInformation field;
    field.setColumnName(name);
    field.setFieldName(name);
    field.setValueId(ColumnValueId(name));
    std::unique_ptr<ValueFormat> format(localText(length));
    field.setValueFormat(*format);
    layout.addField(field);
  }
  return layout;
}

// The records of the statement, their fields cut by the layout's lengths and trimmed.
std::vector<std::string> readLines(SapReadSqlStatement& read, MessageWriterInterface& writer) {
  const RecordLayout& layout = read.getRecordLayout();
  std::vector<uint32_t> widths;
  uint32_t recordLength = 0;
  for (int32_t n = 1; n <= layout.getNumberOfFields(); ++n) {
    widths.push_back(layout.getField(n).getValueFormat()->getByteLength());
    recordLength += widths.back();
  }
  // Room for 64 records and some spare bytes, so that the rows of these tests fit into one buffer
  // and the loop mostly serves to find the end.
  std::vector<unsigned char> buffer(recordLength * 64 + 512);
  std::vector<std::string> lines;
  for (;;) {
    uint32_t used = 0;
    uint32_t records = 0;
    read.readIntoBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()), used, records, writer);
    // A read without records is the only sign of the end; a partly filled buffer is not.
    if (records == 0) break;
    const unsigned char* at = buffer.data();
    for (uint32_t r = 0; r < records; ++r) {
      std::string line;
      for (size_t f = 0; f < widths.size(); ++f) {
        std::string text(reinterpret_cast<const char*>(at), widths[f]);
        // Fields and records follow one another without gaps, so one pointer moves through the
        // whole buffer by the field widths alone.
        at += widths[f];
        // For a text of blanks only, find_last_not_of gives npos, npos + 1 wraps round to 0, and
        // the whole text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        // Leading blanks go as well. An empty text has no first character to find, so substr
        // starts at its size and yields an empty string instead of throwing.
        line += (f > 0 ? "|" : "") + text.substr(text.find_first_not_of(' ') == std::string::npos
                                                     ? text.size()
                                                     : text.find_first_not_of(' '));
      }
      lines.push_back(line);
    }
  }
  return lines;
}

// The bytes of a value as hex digits.
std::string hexOf(const std::string& bytes) {
  std::string text;
  // Two digits and the terminating zero that snprintf writes.
  char digits[3];
  // Unsigned, so that a byte such as F9 is printed as two digits; a negative char would be widened
  // to FFFFFFF9 and cut off by the buffer.
  for (unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", c);
    text += digits;
  }
  return text;
}

TEST_F(SapStandIn, EveryRowTypeKeepsItsPlaceInTheRow) {
  logOn();
  std::unique_ptr<SapReadSqlStatement> read = statement("Z_TYPES");
  std::unique_ptr<RecordDescriptor> values(newSetOfValuesRecordDescriptor());
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateBinaryInteger(4, true, 0, 0);
  std::unique_ptr<ValueFormat> count(creator->getValueFormat());
  const int32_t seven = 7;
  // The constant is given as the raw bytes of the integer in the machine's own order, with its
  // length of 4. The name COUNT ties it to the field below, which in turn feeds the parameter path
  // COUNT.
  values->addConstantValue(ColumnValueId("COUNT"), count.get(),
                           reinterpret_cast<const unsigned char*>(&seven), 4);
  FieldInformation field;
  field.setColumnName("COUNT");
  field.setFieldName("COUNT");
  field.setValueId(ColumnValueId("COUNT"));
  field.setValueFormat(*count);
  // Paths and fields go together by position: the first field supplies the value for the first
  // path.
  read->setFunctionCall("Z_TYPES", {{"COUNT"}}, {field}, values.get(), nullptr, {}, true);
  read->setExtractionPaths({{"VALUES"}});
  // Records of the columns' own formats: the values as the function object placed them.
  const ColumnList& columns = read->describeColumns(writer_);
  RecordLayout layout;
  std::vector<uint32_t> widths;
  for (int32_t n = 1; n <= columns.getColumnCount(); ++n) {
    ColumnInformation column = columns.getColumnInformation(n);
    FieldInformation out;
    out.setColumnName(column.getName());
    out.setFieldName(column.getName());
    out.setValueId(ColumnValueId(column.getName()));
    // The output takes each column's own format, so no conversion comes between the bytes placed
    // in the row and the bytes compared below.
    out.setValueFormat(*column.getColumnFormat()->getValueFormat());
    widths.push_back(column.getColumnFormat()->getValueFormat()->getByteLength());
    layout.addField(out);
  }
  // The layout can be built only after describeColumns, which supplies the formats, and has to be
  // set before the records are read.
  read->setRecordLayout(layout);
  read->execute(writer_);
  std::vector<unsigned char> buffer(4096);
  uint32_t used = 0;
  uint32_t records = 0;
  read->readIntoBuffer(buffer.data(), 4096, used, records, writer_);
  ASSERT_EQ(records, 1u);
  std::vector<std::string> hex;
  const unsigned char* at = buffer.data();
  // The fields of the record lie one after the other in column order, so each value starts where
  // the widths before it end.
  for (uint32_t width : widths) {
    hex.push_back(hexOf(std::string(reinterpret_cast<const char*>(at), width)));
    at += width;
  }
  EXPECT_EQ(hex[0], "740065007800740020002000");          // "text  " in UTF-16LE
  EXPECT_EQ(hex[1], "32003000320036003100320031003400");  // "20261214"
  // Packed decimal holds two digits per byte and the sign in the last half byte: the digits
  // 000012345 with two decimals are 123.45, and D makes the value negative.
  EXPECT_EQ(hex[2], "000012345D");                        // packed -123.45
  // Two's complement with the lowest byte first: FFFFFFF9 is -7.
  EXPECT_EQ(hex[6], "F9FFFFFF");                          // -7
  // Lowest byte first again: 012C is 256 + 44.
  EXPECT_EQ(hex[7], "2C01");                              // 300
  EXPECT_EQ(hex[8], "0A0B0C");
  // The single row has been handed out, so the next read must report zero records and not the same
  // row again.
  read->readIntoBuffer(buffer.data(), 4096, used, records, writer_);
  EXPECT_EQ(records, 0u);
  read->close();
  const std::string log = readFile(log_);
  // The line end is part of the search text, so a longer value such as 70 would not match.
  EXPECT_EQ(countOf(log, "call Z_TYPES COUNT=7\n"), 1) << log;
  EXPECT_EQ(countOf(log, "end Z_TYPES"), 1);
}

// A read of Z_ADDRESS's ITEMS.X with NAME taken from records of 12 characters.
std::unique_ptr<RecordDescriptor> nameRecords(FieldInformation& field) {
  std::unique_ptr<RecordDescriptor> records(newUserRecordDescriptor());
  // The cast to a reference throws if the factory returns another class, so a wrong descriptor
  // fails here and not during the read.
  dynamic_cast<UserRecordDescriptor&>(*records).createDefaultScanner();
  std::unique_ptr<ValueFormat> text(localText(12));
  // NAME starts at offset 0 and takes 12 characters, the whole of each record, two more than the
  // parameter can hold.
  records->addPositionalField(ColumnValueId("NAME"), 0, text.get());
  // The same name serves as column, field and value id; the value id is what links this field to
  // the position in the record.
  field.setColumnName("NAME");
  field.setFieldName("NAME");
  field.setValueId(ColumnValueId("NAME"));
  field.setValueFormat(*text);
  return records;
}

// Sets the read of Z_ADDRESS's ITEMS.X with NAME taken from the reader's records of 12
// characters; the descriptor of those records is the caller's.
std::unique_ptr<RecordDescriptor> readItemsByName(SapReadSqlStatement& read,
                                                  ImportParameterReader& reader) {
  FieldInformation field;
  std::unique_ptr<RecordDescriptor> records = nameRecords(field);
  // The statement gets a bare pointer to the descriptor, which is why the caller must keep the
  // returned one until the read is closed.
  read.setFunctionCall("Z_ADDRESS", {{"NAME"}}, {field}, records.get(), nullptr, {}, true);
  read.setExtractionPaths({{"ITEMS", "X"}});
  read.setImportParameterReader(&reader);
  read.setRecordLayout(textLayout({{"X", 4}}));
  return records;
}

TEST_F(SapStandIn, OneCallPerImportSetAndRejectedSetsReported) {
  logOn();
  // The second name does not fit the ten characters of NAME.
  ListReader reader({"smith       ", "abcdefghijkl", "jones       "});
  std::unique_ptr<SapReadSqlStatement> read = statement("Z_ADDRESS");
  std::unique_ptr<RecordDescriptor> records = readItemsByName(*read, reader);
  KeepingWriter writer;
  read->execute(writer);
  // The rows of both good calls form one stream: three for smith, then one for jones, with nothing
  // in place of the rejected set.
  EXPECT_EQ(readLines(*read, writer), (std::vector<std::string>{"x1", "x2", "x3", "j1"}));
  read->close();
  // One opening and one closing for the whole run, however many records the reader hands out.
  EXPECT_EQ(reader.opened, 1);
  EXPECT_EQ(reader.closed, 1);
  const std::string log = readFile(log_);
  // Three records but two calls: the rejected set must not reach the module.
  EXPECT_EQ(countOf(log, "call Z_ADDRESS"), 2) << log;
  // The blanks that fill the record up to 12 characters are gone from the logged value, as the
  // line end follows the name directly.
  EXPECT_EQ(countOf(log, "NAME=smith\n"), 1);
  EXPECT_EQ(countOf(log, "NAME=jones\n"), 1);
  EXPECT_EQ(read->getCallCount(), 2);
  ASSERT_EQ(writer.messages.size(), 1u);
  const StatusMessage& rejected = writer.messages[0];
  // 2765 reports the rejected set as a whole, and the associated 2763 gives the reason for the one
  // value.
  EXPECT_EQ(numbersOf(rejected), (std::vector<int>{2765, 2763}));
  // The value is shown as hex digits of its bytes: 61 for a up to 6C for l, twelve bytes in all.
  EXPECT_EQ(rejected.getAssociatedMessages()[0]->getArguments()[0], "X'6162636465666768696A6B6C'");
  // The message must carry the record it came from, so that a user can find the rejected line in
  // the parameter file.
  EXPECT_NE(rejected.getRecordInformation(), nullptr);
}

TEST_F(SapStandIn, EachFetchIsATimedEventValuedByItsRows) {
  logOn();
  HalvornEngineExecutionEnvironmentAdapter environment;
  TimeTraceReporter* reporter = environment.getTimeTraceReporter();
  reporter->enable(1);
  // Set before the statement is made, because the statement runs on a copy of this connection that
  // is created at that moment.
  connection_->setExecutionEnvironment(&environment);
  ListReader reader({"smith       ", "jones       ", "nobody      "});
  std::unique_ptr<SapReadSqlStatement> read = statement("Z_ADDRESS");
  std::unique_ptr<RecordDescriptor> records = readItemsByName(*read, reader);
  KeepingWriter writer;
  read->execute(writer);
  EXPECT_EQ(readLines(*read, writer), (std::vector<std::string>{"x1", "x2", "x3", "j1"}));
  read->close();
  read.reset();
  // The environment is a local of this test, while the connection lives on until TearDown, so the
  // pointer must be taken back before the environment goes.
  connection_->setExecutionEnvironment(nullptr);
  // One event per fetch: each call's rows come in one fetch asking for every free row, and a
  // fetch that finds none ends the call.
  const TimeTraceTable& table = reporter->table();
  std::vector<int32_t> values;
  for (int32_t i = 0; i < table.count; ++i) {
    const TimeTraceEntry& entry = table.entries[i];
    // The table can hold events of other kinds, for which the row counts below would mean nothing.
    if (entry.eventId != 105) continue;
    EXPECT_GT(entry.endTicks, 0) << "event " << i << " never ended";
    EXPECT_GE(entry.endTicks, entry.startTicks) << i;
    values.push_back(entry.value);
  }
  // Call by call: smith gives 3 rows and then 0, jones gives 1 and then 0, and nobody gives 0 at
  // once, which makes five events for three calls.
  EXPECT_EQ(values, (std::vector<int32_t>{3, 0, 1, 0, 0}));
}

TEST_F(SapStandIn, AnEmptyParameterFileCallsNothing) {
  logOn();
  ListReader reader({});
  std::unique_ptr<SapReadSqlStatement> read = statement("Z_ADDRESS");
  std::unique_ptr<RecordDescriptor> records = readItemsByName(*read, reader);
  // Without a first record there is no import set to call with, and execute has to accept this
  // without an exception.
  read->execute(writer_);
  EXPECT_TRUE(readLines(*read, writer_).empty());
  read->close();
  EXPECT_EQ(countOf(readFile(log_), "call "), 0);
}

TEST_F(SapStandIn, RequiredImportsAndNestedTables) {
  logOn();
  struct Case {
    std::vector<std::string> path;
    std::vector<int> numbers;
  };
  // The three cases are a value that satisfies the module, a path through two table levels, and a
  // value for an export. The last two also leave the required HEAD.KEY without a value, which adds
  // 2760.
  const Case cases[] = {
      {{"HEAD", "KEY"}, {}},             // the required import is given
      // a column of a table within a table
      {{"LINES", "PARTS", "###ColumnNumber###0###"}, {2919, 2760}},
      {{"RESULT"}, {2760}},              // an export takes no value; HEAD.KEY is missing
  };
  for (const Case& c : cases) {
    std::unique_ptr<SapReadSqlStatement> read = statement("Z_NESTED");
    std::unique_ptr<RecordDescriptor> values(newSetOfValuesRecordDescriptor());
    std::unique_ptr<ValueFormat> text(localText(4));
    // The last part of the path doubles as the name that links the constant to the field, so it
    // only has to be the same on both sides.
    const std::string name = c.path.back();
    values->addConstantValue(ColumnValueId(name), text.get(),
                             reinterpret_cast<const unsigned char*>("abcd"), 4);
    FieldInformation field;
    field.setColumnName(name);
    field.setFieldName(name);
    field.setValueId(ColumnValueId(name));
    field.setValueFormat(*text);
    read->setFunctionCall("Z_NESTED", {c.path}, {field}, values.get(), nullptr, {}, true);
    read->setExtractionPaths({{"RESULT"}});
    try {
      read->execute(writer_);
      // Getting past execute is right only for the case that expects no numbers.
      EXPECT_TRUE(c.numbers.empty()) << c.path.back();
    } catch (const ExceptionWithStatus& failure) {
      std::vector<int> numbers = numbersOf(failure.getStatusMessage());
      // Where a single number is expected, a leading 2761 is dropped before the comparison, so the
      // list 2761, 2760 counts as 2760.
      if (c.numbers.size() == 1 && numbers[0] == 2761) numbers.erase(numbers.begin());
      EXPECT_EQ(numbers, c.numbers) << c.path.back();
    }
  }
}

TEST_F(SapStandIn, Browsing) {
  logOn();
  KeepingWriter writer;
  std::unique_ptr<FindFunctionsSqlStatement> find(connection_->createFindFunctionsSqlStatement());
  find->setPattern("Z_*");
  find->execute(writer);
  std::vector<FunctionDescription*> found;
  // The descriptions pass to the caller, which is why the test deletes them itself.
  find->takeResults(found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->getName(), "Z_ADDRESS");
  EXPECT_EQ(found[1]->getShortText(), "All the types");
  for (FunctionDescription* description : found) delete description;
  find.reset(connection_->createFindFunctionsSqlStatement());
  find->setPattern("NOTHING*");
  find->execute(writer);
  // The vector still holds the two pointers deleted above. The result of an empty search must
  // replace them, not be added to them.
  find->takeResults(found);
  EXPECT_TRUE(found.empty());

  std::unique_ptr<ObjectTreeSqlStatement> tree(connection_->createObjectTreeSqlStatement());
  tree->execute(writer);
  std::vector<ObjectDescription*> nodes;
  tree->takeResults(nodes);
  // The list is flat and in the order of the hierarchy; the connection adapter is what builds a
  // tree from it.
  ASSERT_EQ(nodes.size(), 4u);
  struct Expected {
    int32_t type;
    const char* name;
    const char* text;
  };
  const Expected expected[] = {{1, "Financials", ""},
                               {0, "BUS2012", "Purchase order"},
                               {0, "Customer", "Customer master"},
                               {1, "NODE4", ""}};
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i]->getObjectType(), expected[i].type) << i;
    EXPECT_EQ(nodes[i]->getName(), expected[i].name) << i;
    EXPECT_EQ(nodes[i]->getShortText(), expected[i].text) << i;
  }

  // The statement is given one of the nodes, so the nodes are deleted only after its results have
  // been taken.
  std::unique_ptr<FunctionListForObjectSqlStatement> methods(
      connection_->createFunctionListForObjectSqlStatement(nodes[2]));
  methods->execute(writer);
  std::vector<FunctionDescription*> list;
  methods->takeResults(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->getShortText(), "Read customer");
  EXPECT_EQ(list[1]->getShortText(), "Find customers");  // no short text: the description
  EXPECT_EQ(list[1]->getObjectId(), "KNA1");
  EXPECT_EQ(list[1]->getMethodName(), "FIND");
  for (FunctionDescription* description : list) delete description;
  for (ObjectDescription* node : nodes) delete node;

  std::unique_ptr<SapGetParametersOfObjectMethodSqlStatement> parameters(
      connection_->createGetParametersOfObjectMethodSqlStatement());
  parameters->setObjectMethod("KNA1", "GETDETAIL");
  parameters->execute(writer);
  // The entries stay with the statement: the reference goes into its own list, and nothing is
  // deleted here.
  const auto& entries = parameters->readParameterInfo(writer);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]->getDirection(), 1);
  EXPECT_EQ(entries[1]->getDirection(), 2);
  EXPECT_EQ(entries[2]->getDirection(), 3);  // "e" is not "E"
  // The position is the number the method's list gives, not the index of the entry.
  EXPECT_EQ(parameters->getParameterPosition("CUSTOMERNO"), 2);
  EXPECT_EQ(parameters->getParameterPosition("RETURN"), 0);  // no number
  // An unknown name and an entry without a number give the same 0, so a caller who must tell them
  // apart has to use findParameter.
  EXPECT_EQ(parameters->getParameterPosition("NOSUCH"), 0);
}

// Collects the message numbers from both ways of notifying into one list, so a test can count the
// failures whichever way they were reported.
class NumberNotifier : public ExceptionNotifier {
 public:
  void notify(BasicExceptionMessage* message) override {
    numbers.push_back(message->getMessageNumber());
  }
  void notifyException(BasicExceptionMessage* message, bool) override {
    numbers.push_back(message->getMessageNumber());
  }
  std::vector<int> numbers;
};

// The engine's browsing questions through the connection adapter: a search by pattern, the
// object tree built from the flat node list, and the methods of one object type.
TEST_F(SapStandIn, BrowsingThroughTheConnectionAdapter) {
  logOn();
  HalvornEngineExecutionEnvironmentAdapter environment;
  // release() hands the connection to the adapter and leaves the fixture's pointer null, so
  // TearDown does not delete it again. The environment is declared first and so outlives the
  // adapter that uses it.
  HalvornEngineDatabaseConnectionAdapter adapter(connection_.release(), &environment);
  NumberNotifier notifier;
  auto namesOf = [](const std::vector<HalvornEngineDatabaseFunctionDescription*>& list) {
    std::vector<std::string> names;
    for (const HalvornEngineDatabaseFunctionDescription* function : list) {
      std::string name;
      std::string text;
      function->getName(name);
      function->getShortText(text);
      names.push_back(name + "|" + text);
    }
    return names;
  };
  std::vector<HalvornEngineDatabaseFunctionDescription*> found;
  EXPECT_TRUE(adapter.getFunctionDescriptions(&notifier, "Z_*", &found));
  EXPECT_EQ(namesOf(found), (std::vector<std::string>{"Z_ADDRESS|Addresses and items",
                                                      "Z_TYPES|All the types"}));
  // The caller owns the descriptions. They are deleted and the vector is cleared, so the next
  // question does not start with dead pointers.
  for (auto* function : found) delete function;
  found.clear();
  EXPECT_TRUE(adapter.getFunctionDescriptions(&notifier, "NOTHING*", &found));
  EXPECT_TRUE(found.empty());

  HalvornEngineDatabaseObjectDescription* root = nullptr;
  ASSERT_TRUE(adapter.getObjectDescriptions(&notifier, &root));
  ASSERT_NE(root, nullptr);
  // Owns the tree to the end of the test; customer, found below, points into it and is used for
  // two more questions.
  std::unique_ptr<HalvornEngineDatabaseObjectDescription> tree(root);
  std::string name;
  root->getName(name);
  EXPECT_EQ(name, "Financials");
  // The four flat nodes become one root and three children, so the root has no sibling.
  EXPECT_EQ(root->getNextSibling(), nullptr);
  std::vector<std::string> children;
  const HalvornEngineDatabaseObjectDescription* customer = nullptr;
  for (const HalvornEngineDatabaseObjectDescription* child = root->getFirstChild();
       child != nullptr; child = child->getNextSibling()) {
    child->getName(name);
    // Type number and name in one string let a single comparison check the type, the name and the
    // order.
    children.push_back(std::to_string(child->getObjectType()) + " " + name);
    EXPECT_EQ(child->getFirstChild(), nullptr) << name;
    if (name == "Customer") customer = child;
  }
  EXPECT_EQ(children, (std::vector<std::string>{"0 BUS2012", "0 Customer", "1 NODE4"}));
  ASSERT_NE(customer, nullptr);
  EXPECT_TRUE(adapter.getSubFunctionDescriptions(&notifier, customer, &found));
  EXPECT_EQ(namesOf(found), (std::vector<std::string>{"BAPI_CUSTOMER_GET|Read customer",
                                                      "BAPI_CUSTOMER_FIND|Find customers"}));
  for (auto* function : found) delete function;
  found.clear();
  // Until now nothing may have been reported; an empty search result is an answer and not a
  // failure.
  EXPECT_TRUE(notifier.numbers.empty());

  // With the browsing modules gone (the logons still known) the search still answers an empty
  // list; the tree and the method list report their failure and hand out nothing.
  const std::string users = dir_ + "/users";
  // Each question logs on a further connection, so the new directory needs the users file or the
  // logons would fail first. The unnamed stream is closed at the end of this statement, before the
  // file is needed.
  std::ofstream(users) << readFile(std::string(TALVANE_TEST_DATA) + "/users");
  // Changes the directory for the whole process; the next SetUp sets it back.
  setenv("TLVSAP_STANDIN_DIR", dir_.c_str(), 1);
  EXPECT_TRUE(adapter.getFunctionDescriptions(&notifier, "Z_*", &found));
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(notifier.numbers.empty());
  // Starts as a valid pointer, so the null check below proves that the failing call itself resets
  // it.
  HalvornEngineDatabaseObjectDescription* none = root;
  EXPECT_FALSE(adapter.getObjectDescriptions(&notifier, &none));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(notifier.numbers.size(), 1u);
  EXPECT_FALSE(adapter.getSubFunctionDescriptions(&notifier, customer, &found));
  EXPECT_TRUE(found.empty());
  // One more number than before: each failing question reports exactly once.
  EXPECT_EQ(notifier.numbers.size(), 2u);
  // TearDown does not know this file, and the directory could not be removed while it is there.
  std::remove(users.c_str());
}

TEST_F(SapStandIn, ParametersRegroupedByDirection) {
  logOn();
  // Directions 2, 1, 3, 1 become 1, 1, 2, 3, keeping the order within a direction.
  FunctionModuleParameterProperties root;
  // Owns the nodes, while root and the nextSibling links only point at them; the regrouping
  // changes links and leaves this vector's order alone.
  std::vector<std::unique_ptr<FunctionModuleParameterProperties>> owned;
  FunctionModuleParameterProperties* last = nullptr;
  const std::pair<const char*, int32_t> parameters[] = {{"E1", 2}, {"I1", 1}, {"T1", 3}, {"I2", 1}};
  for (const auto& [name, direction] : parameters) {
    owned.push_back(std::make_unique<FunctionModuleParameterProperties>());
    owned.back()->name = name;
    owned.back()->direction = direction;
    // The first node hangs on the root, and each later one on the node before it.
    if (last == nullptr) root.firstChild = owned.back().get();
    else last->nextSibling = owned.back().get();
    last = owned.back().get();
  }
  // No method is named through this entry, so no parameter list is read and the given directions
  // alone decide the order.
  connection_->completeFunctionParameterProperties(writer_, "Z", &root);
  std::vector<std::string> order;
  for (FunctionModuleParameterProperties* p = root.firstChild; p != nullptr; p = p->nextSibling) {
    order.push_back(p->name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"I1", "I2", "E1", "T1"}));
  // The links are cut before root and the vector go, so that the vector alone frees the nodes.
  root.firstChild = nullptr;
  for (auto& p : owned) p->nextSibling = nullptr;
}

TEST_F(SapStandIn, CharacterConstantsForDateParameters) {
  logOn();
  struct Case {
    const char* parameter;
    const char* text;
    const char* logged;  // the value the module got; null: 2762
  };
  const Case cases[] = {
      {"DAY", "2026-12-14", "DAY=20261214"},
      {"TIME", "10:11:12", "TIME=101112"},
      {"DAY", "2026-12-14 10:11:12", nullptr},  // a part the parameter has not
      {"TIME", "2026-12-14", nullptr},
      {"DAY", "14.12.2026", nullptr},
  };
  for (const Case& c : cases) {
    // The log is removed for each case, so the count of one below cannot come from an earlier
    // case.
    std::remove(log_.c_str());
    std::unique_ptr<SapReadSqlStatement> read = statement("Z_DATES");
    std::unique_ptr<RecordDescriptor> values(newSetOfValuesRecordDescriptor());
    // The length without the terminating zero: the format has to cover exactly the characters of
    // the constant.
    const uint32_t length = static_cast<uint32_t>(std::strlen(c.text));
    std::unique_ptr<ValueFormat> text(localText(length));
    values->addConstantValue(ColumnValueId("V"), text.get(),
                             reinterpret_cast<const unsigned char*>(c.text), length);
    FieldInformation field;
    field.setColumnName("V");
    field.setFieldName("V");
    field.setValueId(ColumnValueId("V"));
    field.setValueFormat(*text);
    read->setFunctionCall("Z_DATES", {{c.parameter}}, {field}, values.get(), nullptr, {}, true);
    read->setExtractionPaths({{"RESULT"}});
    read->setRecordLayout(textLayout({{"RESULT", 4}}));
    try {
      read->execute(writer_);
      // Getting here with a null value means that a text the parameter cannot take was accepted.
      ASSERT_NE(c.logged, nullptr) << c.text;
      EXPECT_EQ(readLines(*read, writer_), (std::vector<std::string>{"ok"}));
      read->close();
      // The value reaches the module without its separators: 2026-12-14 is logged as 20261214 and
      // 10:11:12 as 101112.
      EXPECT_EQ(countOf(readFile(log_), std::string(c.logged) + "\n"), 1) << readFile(log_);
    } catch (const ExceptionWithStatus& failure) {
      EXPECT_EQ(c.logged, nullptr) << c.text;
      EXPECT_EQ(numbersOf(failure.getStatusMessage()), (std::vector<int>{2762})) << c.text;
    }
  }
}

// A plain test without the fixture, as column formats and message numbers need neither the library
// nor a logon.
TEST(SapTypes, ColumnFormatsAndMessages) {
  struct Case {
    int32_t code;
    int32_t length;
    int32_t decimals;
    int32_t valueType;
    uint32_t bytes;
    int32_t parts;
  };
  // Lengths are in bytes, and characters take two bytes each in UTF-16LE: a date of 8 digits has
  // 16 bytes and a time of 6 digits has 12.
  const Case cases[] = {
      {sap::kChar, 20, 0, 1, 20, 0},    {sap::kDate, 16, 0, 3, 16, 0x0F},
      {sap::kPacked, 8, 2, 2, 8, 0},    {sap::kTime, 12, 0, 3, 12, 0xF0},
      {sap::kBytes, 3, 0, 5, 3, 0},     {sap::kNumericText, 12, 0, 1, 12, 0},
      {sap::kFloat, 8, 0, 2, 8, 0},     {sap::kInteger4, 4, 0, 2, 4, 0},
      {sap::kInteger2, 2, 0, 2, 2, 0},  {sap::kInteger1, 1, 0, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SapColumnFormat format(new SapDataType(c.code, "T"), c.length, c.length, 0, c.decimals,
                           kEncodingUtf16LE);
    EXPECT_EQ(format.getValueType(), c.valueType) << c.code;
    EXPECT_EQ(format.getDateTimeParts(), c.parts) << c.code;
    // An assertion and not an expectation, because the next line uses the format and would meet a
    // null pointer without one.
    ASSERT_TRUE(format.hasValueFormat()) << c.code;
    EXPECT_EQ(format.getValueFormat()->getByteLength(), c.bytes) << c.code;
  }
  SapColumnFormat table(new SapDataType(sap::kTable, "T"), 0, 0, 0, 0, kEncodingUtf16LE);
  // A table is a container of rows and not a value, so it must report that it has no format.
  EXPECT_FALSE(table.hasValueFormat());
  // Two numbers that are replaced, then two that have no replacement and must come back as they
  // are.
  EXPECT_EQ(sap_message_number(2835), 2829);
  EXPECT_EQ(sap_message_number(2037), 2831);
  EXPECT_EQ(sap_message_number(2107), 2107);
  EXPECT_EQ(sap_message_number(1326), 1326);
}

}  // namespace TALVANE_UNITY_ID
