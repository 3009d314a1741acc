// The driver manager and library loader over wrapper libraries built by the tests and loaded
// for real. Each row of the loader table runs in a child process whose LD_LIBRARY_PATH begins
// with a folder holding that row's files, since the loader reads its search path at start and
// a loaded library stays loaded.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "common/DatabaseIo/DBLibraryLoader.h"
#include "common/DatabaseIo/DatabaseDriverInformation.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/Generic/Utilities/StringHelper.h"

namespace TALVANE_UNITY_ID {

namespace fs = std::filesystem;

// A file of a row's folder: the test-built library (or "text" for a text file) and its name.
struct RowFile {
  const char* source;
  const char* name;
};

// Maps the short source name to the library the build made: "wrapper_valid" becomes
// libtlvtest_wrapper_valid.so in the build's tests/dbwrappers folder.
std::string builtLibrary(const std::string& source) {
  return std::string(TALVANE_BINARY_DIR) + "/tests/dbwrappers/libtlvtest_" + source + ".so";
}

// Puts the file under the name the loader will look for, so one built library can pose as the
// wrapper of several drivers or versions.
void placeFile(const fs::path& folder, const RowFile& file) {
  const fs::path target = folder / file.name;
  if (std::string(file.source) == "text") {
    // Longer than an ELF header, so that the loader reads one and finds it wrong.
    std::ofstream out(target);
    // Each line is 40 bytes with its newline, 320 in all, against the 64 bytes of a 64-bit ELF
    // header.
    for (int line = 0; line < 8; ++line) out << "This text file is not a shared library.\n";
    return;
  }
  fs::copy_file(builtLibrary(file.source), target, fs::copy_options::overwrite_existing);
}

// The message of the exception a driver request throws; message 0 when none is thrown.
StatusMessage requestDriver(standin::DriverManager& manager, int kind,
                            const std::string& dataSource = "",
                            DatabaseDriver** driver = nullptr) {
  try {
    DatabaseDriver* made = manager.getDriver(kind, nullptr, dataSource);
    // Written only when getDriver returns, so after an exception the caller's pointer keeps the
    // value it had, null in these tests.
    if (driver != nullptr) *driver = made;
  } catch (const ExceptionWithStatus& e) {
    return e.getStatusMessage();
  }
  return StatusMessage(0, 0);
}

// Checks that exactly one message is attached and that it is a 2231 carrying the dynamic loader's
// own text. That text is searched for a part only, since the rest contains paths that differ from
// run to run. The ASSERT lines leave just this helper, not the calling check.
void expectOnly2231(const StatusMessage& m, const std::string& loaderText) {
  ASSERT_EQ(m.getAssociatedMessages().size(), 1u);
  const StatusMessage& text = *m.getAssociatedMessages()[0];
  EXPECT_EQ(text.getMessageId(), 2231);
  ASSERT_EQ(text.getArguments().size(), 1u);
  EXPECT_NE(text.getArguments()[0].find(loaderText), std::string::npos) << text.getArguments()[0];
}

// The arguments expected in message 2155 when the newest Oracle wrapper is the one that failed:
// its version label and its client library, as listed at index 0 of the Oracle table.
const std::vector<std::string> kOracle11 = {"Oracle 11", "libclntsh.so.11.1"};

// One scenario: the parent process places the files, and the check runs in the child with the path
// of the folder they were placed in.
struct LoaderRow {
  const char* name;
  std::vector<RowFile> files;
  std::function<void(const fs::path& folder)> check;
};

const std::vector<LoaderRow>& loaderRows() {
  // Parent and child are the same program and pass a row between them by its index, so the table
  // must come out in the same order in both.
  static const std::vector<LoaderRow> rows = {
      {"NoOracleWrapperAtAll",
       {},
       [](const fs::path&) {
         standin::DriverManager manager;
         // With no wrapper file to be found there is nothing to blame on a particular version: the
         // result is 2230 with the DBMS name and the general client name, and no loader text
         // attached.
         const StatusMessage m = requestDriver(manager, 0);
         EXPECT_EQ(m.getMessageId(), 2230);
         EXPECT_EQ(m.getArguments(), (std::vector<std::string>{"Oracle", "libclntsh.so"}));
         EXPECT_EQ(m.getSeverity(), 2);
         EXPECT_TRUE(m.getAssociatedMessages().empty());
       }},
      {"TextFileAsNewestWrapper",
       {{"text", "libVHOracle111xDriver_64.so"}},
       [](const fs::path&) {
         // The wrapper file is there but cannot be loaded, which must not be reported as a missing
         // one: 2155 names the version, and the attached text gives the reason.
         standin::DriverManager manager;
         const StatusMessage m = requestDriver(manager, 0);
         EXPECT_EQ(m.getMessageId(), 2155);
         EXPECT_EQ(m.getArguments(), kOracle11);
         expectOnly2231(m, "invalid ELF header");
       }},
      {"OlderWrapperLoadsAfterBrokenNewest",
       {{"text", "libVHOracle111xDriver_64.so"}, {"wrapper_valid", "libVHOracle101xDriver_64.so"}},
       [](const fs::path&) {
         // The versions are tried from the newest down. The broken 11.1 file does not stop the
         // search, and once the 10.1 wrapper loads, the earlier failure is not reported.
         standin::DriverManager manager;
         DatabaseDriver* driver = nullptr;
         EXPECT_EQ(requestDriver(manager, 0, "", &driver).getMessageId(), 0);
         ASSERT_NE(driver, nullptr);
         auto* oracle = dynamic_cast<standin::Driver*>(driver);
         ASSERT_NE(oracle, nullptr);
         EXPECT_NE(oracle->getWrapperObject(), nullptr);
         EXPECT_NE(oracle->getDeleteEntryPoint(), nullptr);
       }},
      {"MissingEntryPointAndTheNextRequestTriesAgain",
       {{"wrapper_noentry", "libVHOracle81xDriver_64.so"}},
       [](const fs::path& folder) {
         standin::DriverManager manager;
         // This wrapper loads but lacks the get function, which is 1422 and not a load failure.
         // The second round on the same manager must give the same answer, so a failed attempt may
         // not be kept as the driver of the kind.
         for (int request = 0; request < 2; ++request) {
           const StatusMessage m = requestDriver(manager, 0);
           EXPECT_EQ(m.getMessageId(), 1422) << "request " << request;
           EXPECT_EQ(m.getArguments(),
                     (std::vector<std::string>{"Oracle", "getOciServiceWrapperObject"}));
           EXPECT_TRUE(m.getAssociatedMessages().empty());
         }
         // The kind has no driver: a newest wrapper installed now is found by the next request.
         placeFile(folder, {"wrapper_valid", "libVHOracle111xDriver_64.so"});
         DatabaseDriver* driver = nullptr;
         EXPECT_EQ(requestDriver(manager, 0, "", &driver).getMessageId(), 0);
         EXPECT_NE(driver, nullptr);
       }},
      {"UnresolvedSymbolIsALoadFailure",
       {{"wrapper_unresolved", "libVHOracle111xDriver_64.so"}},
       [](const fs::path&) {
         // The unresolved symbol has to surface while the library is loading. It then counts as
         // 2155, like an unreadable file, and not as an error at the first call into the wrapper.
         standin::DriverManager manager;
         const StatusMessage m = requestDriver(manager, 0);
         EXPECT_EQ(m.getMessageId(), 2155);
         EXPECT_EQ(m.getArguments(), kOracle11);
         expectOnly2231(m, "undefined symbol");
       }},
      {"MissingClientOfAPresentWrapperIsALoadFailure",
       {{"wrapper_needsclient", "libVHOracle111xDriver_64.so"}},
       [](const fs::path&) {
         // The loader's text says a file cannot be opened, much as it does for an absent wrapper,
         // but the file it names is the client. Only that name separates this case from 2230.
         standin::DriverManager manager;
         const StatusMessage m = requestDriver(manager, 0);
         EXPECT_EQ(m.getMessageId(), 2155);
         EXPECT_EQ(m.getArguments(), kOracle11);
         expectOnly2231(m, "libclntsh.so.11.1: cannot open shared object file");
       }},
      {"PresentClientLetsTheWrapperLoad",
       {{"wrapper_needsclient", "libVHOracle111xDriver_64.so"},
        {"clntsh", "libclntsh.so.11.1"}},
       [](const fs::path&) {
         // The same wrapper as in the row before, now with its client library beside it: the
         // dependency is resolved through the row's folder too.
         standin::DriverManager manager;
         EXPECT_EQ(requestDriver(manager, 0).getMessageId(), 0);
       }},
      // The Sybase wrappers over FreeTDS are built into the driver directory, which the test
      // program's run path searches before the row's folder: the Sybase driver's own tests
      // check that it takes no release entry point.
      {"TeradataHasNoReleaseEntryPoint",
       {{"wrapper_valid", "libROZiziruvaZodazi_64.so"},
        {"wrapper_valid", "libVHSap7xDriver_64.so"}},
       [](const fs::path&) {
         standin::DriverManager manager;
         // Kind 6 has an empty release function name in its table, so its pointer stays null even
         // though the load succeeds. Kind 7 names one and must have it, so the comparison below is
         // true for 6 and false for 7.
         for (int kind : {6, 7}) {
           DatabaseDriver* driver = nullptr;
           EXPECT_EQ(requestDriver(manager, kind, "", &driver).getMessageId(), 0) << kind;
           auto* made = dynamic_cast<standin::Driver*>(driver);
           ASSERT_NE(made, nullptr) << kind;
           EXPECT_NE(made->getWrapperObject(), nullptr) << kind;
           EXPECT_EQ(made->getDeleteEntryPoint() == nullptr, kind != 7) << kind;
         }
       }},
      {"OdbcKindChoiceAndOneDriverPerKind",
       {{"wrapper_valid", "libVHODBCDriver_64.so"},
        {"wrapper_valid", "libVHODBCDriver_64L.so"},
        {"wrapper_valid", "libODBCDriver_64.so"}},
       [](const fs::path&) {
         standin::DriverManager manager;
         // The values try the parsing as well: " n\t" and "No" both count as a refusal, so blanks
         // around the value, its case and a shortened word must not matter.
         manager.dataSources() = {
             {"refusing", {{"TLVODBCDRIVERMANAGER", " n\t"}}},
             {"refusingNo", {{"TLVODBCDRIVERMANAGER", "No"}}},
             {"accepting", {{"TLVODBCDRIVERMANAGER", "yes"}}},
             {"short", {{"TLVSQLLEN", "4"}}},
             {"long", {{"TLVSQLLEN", "8"}}},
             {"plain", {}},
             {"tooLong", {{"TLVSQLLEN", "9"}}},
             {"notANumber", {{"TLVSQLLEN", "4x"}}},
         };
         // A refused driver manager gives kind 4. Otherwise length 4 gives kind 2 and length 8
         // gives kind 3. A source without the setting, or one not listed, gets 3, while an invalid
         // length such as 9 or "4x" falls back to 2. An empty source name leaves the kind at 2.
         const struct {
           const char* dataSource;
           int kind;
         } cases[] = {{"", 2},         {"refusing", 4}, {"refusingNo", 4}, {"accepting", 3},
                      {"short", 2},    {"long", 3},     {"plain", 3},      {"unlisted", 3},
                      {"Plain", 3},    {"tooLong", 2},  {"notANumber", 2}};
         for (const auto& c : cases) {
           EXPECT_EQ(manager.chooseOdbcDriverKind(2, c.dataSource), c.kind) << c.dataSource;
         }
         // Only a request for kind 2 is open to this choice; another kind comes back unchanged,
         // even for a data source that refuses the driver manager.
         EXPECT_EQ(manager.chooseOdbcDriverKind(5, "refusing"), 5);

         DatabaseDriver* two = nullptr;
         DatabaseDriver* three = nullptr;
         DatabaseDriver* four = nullptr;
         DatabaseDriver* again = nullptr;
         DatabaseDriver* direct = nullptr;
         // Drivers are kept under the kind chosen, not the kind asked for. The first three
         // requests all ask for 2 and get drivers of kinds 2, 3 and 4. The empty source then finds
         // the kind 2 driver again, and a direct request for 3 finds the one made for "plain".
         EXPECT_EQ(requestDriver(manager, 2, "short", &two).getMessageId(), 0);
         EXPECT_EQ(requestDriver(manager, 2, "plain", &three).getMessageId(), 0);
         EXPECT_EQ(requestDriver(manager, 2, "refusing", &four).getMessageId(), 0);
         EXPECT_EQ(requestDriver(manager, 2, "", &again).getMessageId(), 0);
         EXPECT_EQ(requestDriver(manager, 3, "", &direct).getMessageId(), 0);
         ASSERT_NE(two, nullptr);
         EXPECT_EQ(static_cast<OdbcDatabaseDriver*>(two)->getKind(), 2);
         EXPECT_EQ(static_cast<OdbcDatabaseDriver*>(three)->getKind(), 3);
         EXPECT_EQ(static_cast<OdbcDatabaseDriver*>(four)->getKind(), 4);
         EXPECT_NE(two, three);
         EXPECT_NE(three, four);
         EXPECT_EQ(again, two);
         EXPECT_EQ(direct, three);
       }},
      // The build's own long-length wrapper (drivers/ODBCDriver_64) lies on the program's run
      // path, which the loader searches before LD_LIBRARY_PATH: the kind-3 probe of the choice
      // always loads, so a listed data source without "TLVSQLLEN" is served by kind 3 even
      // when the folder holds only the kind-2 wrapper. (A probe that cannot load gives kind 2;
      // a data source whose settings are invalid shows that path above.)
      {"OdbcChoiceWithTheBuildsLongLengthWrapper",
       {{"wrapper_valid", "libVHODBCDriver_64.so"}},
       [](const fs::path&) {
         // Only the kind 2 wrapper is in the folder, so "plain" can get 3 only from the library on
         // the run path, and "short" shows that an explicit length of 4 still leads to the wrapper
         // in the folder.
         standin::DriverManager manager;
         manager.dataSources() = {{"plain", {}}, {"short", {{"TLVSQLLEN", "4"}}}};
         EXPECT_EQ(manager.chooseOdbcDriverKind(2, "plain"), 3);
         EXPECT_EQ(manager.chooseOdbcDriverKind(2, "short"), 2);
         DatabaseDriver* driver = nullptr;
         EXPECT_EQ(requestDriver(manager, 2, "short", &driver).getMessageId(), 0);
         ASSERT_NE(driver, nullptr);
         EXPECT_EQ(static_cast<OdbcDatabaseDriver*>(driver)->getKind(), 2);
       }},
  };
  return rows;
}

// Runs in a child started by DBDriverManagerLoader.Rows; skipped otherwise.
TEST(DBDriverManagerLoaderChild, Row) {
  const char* row = getenv("TLV_TEST_DBIO_LOADER_ROW");
  const char* folder = getenv("TLV_TEST_DBIO_LOADER_FOLDER");
  // In an ordinary run of the whole program the variables are not set, and the row must not be
  // tried in a process that started with another search path.
  if (row == nullptr || folder == nullptr) GTEST_SKIP() << "runs in its own process";
  // An index beyond the table makes at() throw, which fails the child and with it the parent's
  // row.
  const LoaderRow& r = loaderRows().at(std::stoul(row));
  // All rows run under one test name, so the trace is what puts the row's name into a failure
  // text.
  SCOPED_TRACE(r.name);
  r.check(folder);
}

TEST(DBDriverManagerLoader, Rows) {
  // The process id keeps two runs at the same time out of each other's folders.
  const fs::path base = fs::temp_directory_path() /
                        ("tlvdbio_loader_" + std::to_string(getpid()));
  for (size_t i = 0; i < loaderRows().size(); ++i) {
    const LoaderRow& row = loaderRows()[i];
    const fs::path folder = base / row.name;
    fs::create_directories(folder);
    // The files must be in place before the child starts, since most checks make their first
    // request at once.
    for (const RowFile& file : row.files) placeFile(folder, file);
    const std::string output = (base / (std::string(row.name) + ".out")).string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const char* old = getenv("LD_LIBRARY_PATH");
      // The row's folder goes first so that its files win over those in the inherited path. The
      // colon is added only when there is an old value, because the dynamic loader takes an empty
      // entry to mean the current directory.
      const std::string path = folder.string() + (old != nullptr ? ":" + std::string(old) : "");
      setenv("LD_LIBRARY_PATH", path.c_str(), 1);
      // These two variables are how the child learns its row and folder; without them its test
      // skips itself.
      setenv("TLV_TEST_DBIO_LOADER_ROW", std::to_string(i).c_str(), 1);
      setenv("TLV_TEST_DBIO_LOADER_FOLDER", folder.c_str(), 1);
      // The child runs its one case whole, not as a shard of the parent's run.
      unsetenv("GTEST_TOTAL_SHARDS");
      unsetenv("GTEST_SHARD_INDEX");
      // The redirected output stays in force across execl, so the parent can read the child's
      // report from the file. The exit codes 126 and 127 tell a failed redirection from a failed
      // start, and _exit keeps the forked copy from running the parent's exit handlers.
      if (freopen(output.c_str(), "w", stdout) == nullptr) _exit(126);
      // Replacing the process image makes the dynamic loader start afresh and read the new
      // LD_LIBRARY_PATH, which fork alone would not do. The filter limits the new process to the
      // single child test.
      execl("/proc/self/exe", "test_common_DatabaseIo", "--gtest_filter=DBDriverManagerLoaderChild.Row",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    // Waiting here runs the rows one at a time and makes sure the output file is complete before
    // it is read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::stringstream text;
    text << std::ifstream(output).rdbuf();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << row.name << "\n" << text.str();
    // Exit code 0 alone proves little, since a skipped test or a filter that matches nothing also
    // ends with 0. The OK line shows that the row's check really ran.
    EXPECT_NE(text.str().find("[       OK ] DBDriverManagerLoaderChild.Row"), std::string::npos)
        << row.name << "\n" << text.str();
  }
  // Each child has been waited for by now, so no process is using the folders. A fatal assertion
  // above leaves before this line, and the files stay.
  fs::remove_all(base);
}

// A wrapper that is not there has the shape of the probe's text and names the file tried; a
// dependency of a present wrapper that is not there names another file.
TEST(DBLibraryLoader, TellsAMissingLibraryFromAMissingDependency) {
  const char* const wrappers[] = {"tlvtest_no_such_wrapper"};
  const char* const clients[] = {"libnosuchclient.so"};
  const char* const labels[] = {"Test 1"};
  // One version of an invented DBMS: a single wrapper, client and label, no release function name
  // and no preload libraries.
  DBLibraryLoader loader(new DatabaseDriverInformation(wrappers, 1, clients, 1, labels, 1,
                                                       "libnosuchclient.so", "getTest", "",
                                                       "Test", nullptr, 0));
  try {
    loader.load();
    FAIL() << "a missing wrapper loaded";
  } catch (const ExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getMessageId(), 2230);
    EXPECT_EQ(e.getStatusMessage().getArguments(),
              (std::vector<std::string>{"Test", "libnosuchclient.so"}));
  }
  // The text the dynamic loader gives for a library that does not exist, taken from this system
  // instead of being written into the test, since its wording may vary.
  const std::string shape = loader.getNotFoundErrorText();
  // If the probe's name were not in the text, the replacements below would change nothing and the
  // rows would test the wrong thing.
  ASSERT_NE(shape.find("lib__vh_d_u_m_m_y__.so"), std::string::npos) << shape;
  auto textFor = [&](const std::string& file) {
    std::string text = shape;
    StringHelper::replaceAll(text, "lib__vh_d_u_m_m_y__.so", file);
    return text;
  };
  // Both the wording and the file name have to match. The first row has both. The second has the
  // wording but names the client, so it is a missing dependency. The last two name the wrapper
  // tried but report another kind of error.
  const struct {
    std::string text;
    const char* tried;
    bool notFound;
  } cases[] = {
      {textFor("libVHOracle111xDriver_64.so"), "libVHOracle111xDriver_64.so", true},
      {textFor("libclntsh.so.11.1"), "libVHOracle111xDriver_64.so", false},
      {"/x/libVHOracle111xDriver_64.so: invalid ELF header", "libVHOracle111xDriver_64.so", false},
      {"/x/libVHOracle111xDriver_64.so: undefined symbol: f", "libVHOracle111xDriver_64.so", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loader.isLibraryNotFoundError(c.text, c.tried), c.notFound) << c.text;
  }
}

// Index 0 is the newest version of each kind. The client files of one version are joined by ", "
// into one text, as for Sybase 15, and are separate from the list text, which names the clients
// without a version. An empty release name means the kind has none.
TEST(DatabaseDriverInformation, TablesOfTheDriverKinds) {
  const struct {
    int kind;
    int versions;
    const char* newest;
    const char* label;
    const char* clients;
    const char* list;
    const char* dbms;
    const char* getEntry;
    const char* deleteEntry;
  } cases[] = {
      {0, 4, "VHOracle111xDriver_64", "Oracle 11", "libclntsh.so.11.1", "libclntsh.so", "Oracle",
       "getOciServiceWrapperObject", "deleteOciServiceWrapperObject"},
      {1, 2, "VHSybase15xDriver_64", "Sybase 15",
       "libsybct_r64.so, libsybcs_r64.so, libsybtcl_r64.so, libsybcomn_r64.so, libsybintl_r64.so",
       "libct_r64.so, libcs_r64.so, libtcl_r64.so, libcomn_r64.so, lib_intl_r64.so", "Sybase",
       "getSybaseServiceWrapperObject", ""},
      {2, 1, "VHODBCDriver_64", "ODBC", "libodbcVH.so.1", "libodbcVH.so", "ODBC",
       "getCLIEnvironment", "deleteCLIEnvironment"},
      {3, 1, "VHODBCDriver_64L", "ODBC", "libodbcVHL.so.1", "libodbcVHL.so", "ODBC",
       "getCLIEnvironment", "deleteCLIEnvironment"},
      {4, 1, "ODBCDriver_64", "ODBC", "libodbc.so", "libodbc.so", "ODBC", "getCLIEnvironment",
       "deleteCLIEnvironment"},
      {5, 1, "VHDB28xDriver_64", "DB2", "libdb2.so.1", "libdb2.so", "DB2", "getCLIEnvironment",
       "deleteCLIEnvironment"},
      {6, 1, "ROZiziruvaZodazi_64", "Teradata", "libcliv2.so", "libcliv2.so", "Teradata",
       "getTeradataCLIEnvironment", ""},
      {7, 1, "VHSap7xDriver_64", "SAP 7", "libsapnwrfc.so", "libsapnwrfc.so", "SAP",
       "getSapCLIEnvironment", "deleteSapCLIEnvironment"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<DatabaseDriverInformation> table(newDatabaseDriverInformationOfKind(c.kind));
    EXPECT_EQ(table->getVersionCount(), c.versions) << c.kind;
    EXPECT_EQ(table->getWrapperLibraryName(0), c.newest) << c.kind;
    EXPECT_EQ(table->getVersionLabel(0), c.label) << c.kind;
    EXPECT_EQ(table->getClientLibraryFiles(0), c.clients) << c.kind;
    EXPECT_EQ(table->getClientListText(), c.list) << c.kind;
    EXPECT_EQ(table->getDbmsName(), c.dbms) << c.kind;
    EXPECT_EQ(table->getGetEntryPointName(), c.getEntry) << c.kind;
    EXPECT_EQ(table->getDeleteEntryPointName(), c.deleteEntry) << c.kind;
    EXPECT_EQ(table->getPreloadLibraryName(0), "") << c.kind;
  }
  std::unique_ptr<DatabaseDriverInformation> oracle(newDatabaseDriverInformationOfKind(0));
  // Oracle has four versions, so index 3 is the oldest and the last valid one; index 4 is one past
  // the end and must end the process, not read on.
  EXPECT_EQ(oracle->getWrapperLibraryName(3), "VHOracle81xDriver_64");
  EXPECT_EQ(oracle->getClientLibraryFiles(3), "libclntsh.so.8.0");
  EXPECT_EQ(oracle->getVersionLabel(3), "Oracle 8");
  EXPECT_DEATH(oracle->getWrapperLibraryName(4), "109 in HalvornEngine");
}

TEST(DBDriverManager, AKindOutsideTheTableIsABrokenInvariant) {
  standin::DriverManager manager;
  // The valid kinds are 0 to 7, and the values tried are the nearest on either side. Such a kind
  // is an error of the calling program, so it ends the process instead of throwing an exception
  // that could be caught.
  EXPECT_DEATH(manager.getDriver(8, nullptr, ""), "139 in HalvornEngine");
  EXPECT_DEATH(manager.getDriver(-1, nullptr, ""), "139 in HalvornEngine");
}

}  // namespace TALVANE_UNITY_ID
