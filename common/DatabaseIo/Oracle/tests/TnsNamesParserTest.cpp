// Net service names from hand-written tnsnames.ora files: which definitions count as connect
// descriptors, in file order; where the file is looked for; and the driver's list.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/DatabaseIo/Oracle/Oci8DatabaseDriver.h"
#include "common/DatabaseIo/Oracle/TnsNamesParser.h"

namespace TALVANE_UNITY_ID {

namespace fs = std::filesystem;

// A folder of the test's own with a tnsnames.ora of the text; removed with the object.
struct TnsFolder {
  // The process id and a running number make the name, such as tns.4711.0 for the first folder of
  // process 4711, so test processes running side by side on one binary directory don't overwrite
  // each other's files.
  explicit TnsFolder(const std::string& text) {
    path = fs::path(TALVANE_BINARY_DIR) / ("tns." + std::to_string(getpid()) + "." +
                                            std::to_string(counter()++));
    fs::create_directories(path);
    write(text);
  }
  ~TnsFolder() { fs::remove_all(path); }
  // Opening the stream truncates the file, so a second call replaces the text. The temporary
  // stream is closed at the end of the statement, so a parser called next finds the text complete.
  void write(const std::string& text) const { std::ofstream(path / "tnsnames.ora") << text; }
  static int& counter() {
    static int n = 0;
    return n;
  }
  fs::path path;
};

// Sets an environment variable (or unsets it for null) for the scope.
struct ScopedVariable {
  // The old value is copied into old_ because a later setenv or unsetenv may invalidate the
  // pointer that getenv returned. Only the pointer to the name is kept, so the name must outlive
  // the object.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // had_ tells a variable that was unset from one that was set but empty; going by old_ alone
  // would leave the former defined as an empty text for the tests that follow.
  ~ScopedVariable() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  bool had_;
  std::string old_;
};

// A.WORLD has lower-case keywords, indented continuation lines, a blank line and a comment inside
// its descriptor, and still counts. F is defined twice, the first time with a quoted value that
// contains a blank.
const char kFile[] =
    "# net service names\n"
    "A.WORLD =\n"
    "  (description =\n"
    "    (address_list =\n"
    "      (address = (protocol = tcp)(host = db1)(port = 1521))\n"
    "    )\n"
    "\n"
    "    # the instance\n"
    "    (connect_data = (sid = ORCL))\n"
    "  )\n"
    "B = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = db2)(PORT = 1521)))\n"
    "C-D = (DESCRIPTION = (ADDRESS = (HOST = x))(CONNECT_DATA = (SID = X)))\n"
    "E =\n"
    "(DESCRIPTION = (ADDRESS = (HOST = e))(CONNECT_DATA = (SERVICE_NAME = E)))\n"
    "F = (DESCRIPTION = (ADDRESS = (HOST = f))(CONNECT_DATA = (SERVICE_NAME = \"f service\")))\n"
    "G = (DESCRIPTION = (ADDRESS = (HOST = g))(CONNECT_DATA = (SERVICE_NAME = \"open)))\n"
    "H = (DESCRIPTION_LIST = (DESCRIPTION = (ADDRESS = (HOST = h))(CONNECT_DATA = (SID = H))))\n"
    "I = (DESCRIPTION = (ADDRESS = (HOST = i))(CONNECT_DATA = (SERVER = DEDICATED)))\n"
    "F = (DESCRIPTION = (ADDRESS = (HOST = f2))(CONNECT_DATA = (SID = F)))";

TEST(TnsNamesParser, TheNamesOfConnectDescriptorsInFileOrder) {
  TnsFolder folder(kFile);
  TnsNamesParser parser;
  // The entry put in beforehand shows that readFile replaces the list instead of appending to it.
  // The expected result has F twice, so duplicates are kept.
  std::vector<std::string> names = {"left over"};
  ASSERT_TRUE(parser.readFile((folder.path / "tnsnames.ora").string(), names));
  // B has no CONNECT_DATA, C-D no valid name, E its descriptor in the first column of the next
  // line, G an unterminated quote, I neither SID nor SERVICE_NAME; the last F has no line feed.
  EXPECT_EQ(names, (std::vector<std::string>{"A.WORLD", "F", "H", "F"}));
  // The list still holds the four names of the first call here, so the next check proves that a
  // failed read empties it too.
  EXPECT_FALSE(parser.readFile((folder.path / "missing.ora").string(), names));
  EXPECT_TRUE(names.empty());
}

// An empty expected name means that the definition is refused. One closing parenthesis too many is
// tolerated, but other text after the descriptor is not. The order of ADDRESS and CONNECT_DATA
// doesn't matter, while an ADDRESS_LIST needs an ADDRESS inside it and CONNECT_DATA needs its own
// opening parenthesis.
TEST(TnsNamesParser, DefinitionsOneByOne) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"X = (DESCRIPTION = (ADDRESS = (HOST = h))(CONNECT_DATA = (SID = S)))", "X"},
      {"X=(description=(connect_data=(service_name=s))(address=(host=h)))", "X"},
      {"X = (DESCRIPTION = (ADDRESS = (HOST = h))(CONNECT_DATA = (SID = S))))", "X"},
      {"X = (DESCRIPTION = (ADDRESS = (HOST = h))(CONNECT_DATA = (SID = S))) junk", ""},
      {"X, Y = (DESCRIPTION = (ADDRESS = (HOST = h))(CONNECT_DATA = (SID = S)))", ""},
      {"X = (DESCRIPTION = (ADDRESS_LIST = (PROTOCOL = TCP))(CONNECT_DATA = (SID = S)))", ""},
      {"X = (DESCRIPTION = (ADDRESS = (HOST = h)) CONNECT_DATA = (SID = S))", ""},
      {"X = 'a b'", ""},
  };
  TnsNamesParser parser;
  for (const auto& c : cases) EXPECT_EQ(parser.parseDefinition(c.text), c.name) << c.text;
}

TEST(TnsNamesParser, TnsAdminWinsAndTheOracleHomeIsTheFallback) {
  TnsFolder admin("ADMIN1 = (DESCRIPTION = (ADDRESS = (HOST = a))(CONNECT_DATA = (SID = A)))\n");
  // The text goes into tnsnames.ora directly in the home folder, where the search must not find
  // it; the file that counts is the one written below network/admin.
  TnsFolder home("ignored\n");
  fs::create_directories(home.path / "network" / "admin");
  std::ofstream(home.path / "network" / "admin" / "tnsnames.ora")
      << "HOME1 = (DESCRIPTION = (ADDRESS = (HOST = h))(CONNECT_DATA = (SID = H)))\n";
  const std::string homeText = home.path.string();
  {
    ScopedVariable tns("TNS_ADMIN", admin.path.c_str());
    ScopedVariable oracleHome("ORACLE_HOME", homeText.c_str());
    std::vector<std::string> names;
    TnsNamesParser().getDataSourceNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"ADMIN1"}));
    // A file without a valid definition still ends the search.
    admin.write("# nothing\n");
    TnsNamesParser().getDataSourceNames(names);
    // HOME1 could still be reached through ORACLE_HOME, so an empty list shows that the search
    // stopped at the TNS_ADMIN file.
    EXPECT_TRUE(names.empty());
  }
  {
    ScopedVariable tns("TNS_ADMIN", nullptr);
    ScopedVariable oracleHome("ORACLE_HOME", homeText.c_str());
    std::vector<std::string> names;
    TnsNamesParser().getDataSourceNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"HOME1"}));
  }
  {
    // The client library on PATH marks the folder below the home.
    ScopedVariable tns("TNS_ADMIN", "");
    ScopedVariable oracleHome("ORACLE_HOME", nullptr);
    fs::create_directories(home.path / "lib");
    std::ofstream(home.path / "lib" / "libclntsh.so") << "x";
    // The path has a folder that doesn't exist and an empty element between the two colons; the
    // search must pass over both to reach the lib folder.
    const std::string path = "/nonexistent::" + (home.path / "lib").string();
    ScopedVariable pathVariable("PATH", path.c_str());
    std::string found;
    ASSERT_TRUE(TnsNamesParser().findOracleHome(found));
    // The home is the parent of the folder holding libclntsh.so and is returned with a trailing
    // slash.
    EXPECT_EQ(found, homeText + "/");
    std::vector<std::string> names;
    TnsNamesParser().getDataSourceNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"HOME1"}));
  }
}

TEST(Oci8DatabaseDriver, TheListIsTheDriversAndIsReadAgain) {
  TnsFolder admin("ONE = (DESCRIPTION = (ADDRESS = (HOST = a))(CONNECT_DATA = (SID = A)))\n");
  ScopedVariable tns("TNS_ADMIN", admin.path.c_str());
  Oci8DatabaseDriver driver;
  const std::vector<std::string>& first = driver.getDataSourceNames();
  // This has to be checked before the second call, because first refers to the driver's own list,
  // which that call refills.
  EXPECT_EQ(first, (std::vector<std::string>{"ONE"}));
  admin.write("TWO = (DESCRIPTION = (ADDRESS = (HOST = b))(CONNECT_DATA = (SID = B)))\n");
  const std::vector<std::string>& second = driver.getDataSourceNames();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second, (std::vector<std::string>{"TWO"}));
}

}  // namespace TALVANE_UNITY_ID
