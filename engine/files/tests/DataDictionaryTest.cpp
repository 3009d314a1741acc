// /DATADICTIONARY through the command program: a task-language dictionary in the saved-task
// directory brings its layouts, derived fields and conditions into the task, all of them or
// those INCLUDE names; nested dictionaries are followed only under RECURSIVE, and a dictionary
// that links itself is reported once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/files/tests/CommandRunFolder.h"

namespace TALVANE_UNITY_ID {

class DataDictionary : public talvane_test::CommandRunFolder {
 protected:
  DataDictionary() : CommandRunFolder("tlv_dictionary") {}

  void SetUp() override {
    CommandRunFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    write("DEFS",
          "/RECORDLAYOUT A { F1 CHARACTER 4, F2 EN 6 }\n"
          "/RECORDLAYOUT B { F3 CHARACTER 2 }\n"
          "/CONDITION C F2 GT 100\n"
          "/DERIVEDFIELD D F1 CHARACTER 4\n");
    write("in.txt", "abcd000200\nzzzz000050\nmmmm000300\naaaa000001\n");
  }
  // Runs the task from another folder, the dictionaries found through the saved-task
  // directory; the exit status, the log in *log.
  int run(const std::string& task, std::string* log) {
    write("job.task", task);
    const std::string command = "cd / && TALVANE_LOGICAL_SAVED_TASK_DIR='" + dir_ + "' '" +
                                program_ + "' < '" + dir_ + "/job.task' > '" + dir_ +
                                "/job.log' 2>&1";
    const int status = std::system(command.c_str());
    *log = read("job.log");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(DataDictionary, ImportsAsIfWrittenInTheTask) {
  const std::string tail = "/INFILE " + dir_ + "/in.txt STREAM LF\n/KEYS F2\n/OUTFILE " + dir_ +
                           "/out.txt STREAM LF OVERWRITE\n";
  std::string log;
  ASSERT_EQ(run("/RECORDLAYOUT A { F1 CHARACTER 4, F2 EN 6 }\n" + tail, &log), 0) << log;
  const std::string written = read("out.txt");
  ASSERT_EQ(written, "aaaa000001\nzzzz000050\nabcd000200\nmmmm000300\n");
  struct Case {
    const char* statement;
    const char* extra;  // after the task's target
    int status;
    const char* output;       // the target, or null
    const char* mnemonic;     // a message the log holds, or null
  };
  const Case cases[] = {
      {"/DATADICTIONARY DEFS VARNHOLT", "", 0, "aaaa000001\nzzzz000050\nabcd000200\nmmmm000300\n",
       nullptr},
      {"/DATADICTIONARY DEFS VARNHOLT", "/REFORMAT D\n", 0, "aaaa\nzzzz\nabcd\nmmmm\n", nullptr},
      {"/DATADICTIONARY DEFS VARN INCLUDE LAYOUTS (A) CONDITIONS ALL", "/INCLUDE C\n", 0,
       "abcd000200\nmmmm000300\n", nullptr},
      // A is there, D (a derived field) is not.
      {"/DATADICTIONARY DEFS VARNHOLT INCLUDE LAYOUTS (A)", "/REFORMAT D\n", 2, nullptr, "(FLND)"},
      // Derived fields only: no layout, so F2 is not known.
      {"/DATADICTIONARY DEFS VARNHOLT INCLUDE DERIVEDFIELDS ALL", "", 2, nullptr, "(FLND)"},
      {"/DATADICTIONARY DEFS", "", 2, nullptr, "(MISLANGKY)"},
      {"/DATADICTIONARY NOSUCH VARNHOLT", "", 2, nullptr, "(EXTMDNF)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    unlink((dir_ + "/out.txt").c_str());
    EXPECT_EQ(run(std::string(c.statement) + "\n" + tail + c.extra, &log), c.status) << log;
    if (c.output != nullptr) {
      EXPECT_EQ(read("out.txt"), c.output);
    }
    if (c.mnemonic != nullptr) {
      EXPECT_NE(log.find(c.mnemonic), std::string::npos) << log;
    }
  }
  // A field of the layout B, which was not included, is unknown (297).
  EXPECT_EQ(run("/DATADICTIONARY DEFS VARNHOLT INCLUDE LAYOUTS (A)\n/INFILE " + dir_ +
                    "/in.txt STREAM LF\n/KEYS F3\n/OUTFILE " + dir_ + "/out.txt STREAM LF "
                    "OVERWRITE\n",
                &log),
            2);
  EXPECT_NE(log.find("(FLND) the referenced field \"F3\" is not defined"), std::string::npos)
      << log;
  // A dictionary that cannot be read is named (2160).
  run("/DATADICTIONARY NOSUCH VARNHOLT\n/INFILE " + dir_ + "/in.txt STREAM LF\n", &log);
  EXPECT_NE(log.find("unable to open external metadata \"" + dir_ + "/NOSUCH\""),
            std::string::npos)
      << log;
}

TEST_F(DataDictionary, NestedDictionaries) {
  write("OUTER", "/DATADICTIONARY INNER VARNHOLT\n");
  write("INNER", "/RECORDLAYOUT Z { Q CHARACTER 3 }\n");
  write("SELF", "/RECORDLAYOUT S { K CHARACTER 4 }\n/DATADICTIONARY SELF VARNHOLT RECURSIVE\n");
  const std::string tail = "/INFILE " + dir_ + "/in.txt STREAM LF\n/OUTFILE " + dir_ +
                           "/out.txt STREAM LF OVERWRITE\n";
  std::string log;
  // Without RECURSIVE the inner dictionary is passed over silently: Q is not known.
  EXPECT_EQ(run("/DATADICTIONARY OUTER VARNHOLT\n/KEYS Q\n" + tail, &log), 2) << log;
  EXPECT_NE(log.find("\"Q\" is not defined"), std::string::npos) << log;
  EXPECT_EQ(count(log, "(DDDUPEFL)"), 0) << log;
  EXPECT_LE(run("/DATADICTIONARY OUTER VARNHOLT RECURSIVE\n/KEYS Q\n" + tail, &log), 1) << log;
  EXPECT_EQ(read("out.txt"), "aaaa000001\nabcd000200\nmmmm000300\nzzzz000050\n");
  // A dictionary that links itself is reported once and read once.
  EXPECT_EQ(run("/DATADICTIONARY SELF VARNHOLT RECURSIVE\n/KEYS K\n" + tail, &log), 0) << log;
  EXPECT_EQ(count(log, "(DDDUPEFL)"), 1) << log;
  EXPECT_EQ(read("out.txt"), "aaaa000001\nabcd000200\nmmmm000300\nzzzz000050\n");
}

TEST_F(DataDictionary, FaultsInADictionaryNameItsFileAndLine) {
  write("BAD", "/RECORDLAYOUT OK { X CHARACTER 2 }\n/RECORDLAYOUT BAD { Y FOO 3 }\n");
  std::string log;
  EXPECT_EQ(run("/DATADICTIONARY BAD VARNHOLT\n/INFILE " + dir_ + "/in.txt STREAM LF\n/OUTFILE " +
                    dir_ + "/out.txt STREAM LF OVERWRITE\n",
                &log),
            2);
  EXPECT_NE(log.find("line 2 of " + dir_ + "/BAD"), std::string::npos) << log;
  // A copybook's fault reaches the caller's messages too.
  write("BAD.cpy", "       01 REC.\n          05 A PIC X(5.\n          05 B PIC 9(3).\n");
  EXPECT_EQ(run("/DATADICTIONARY BAD.cpy COBOL\n/INFILE " + dir_ + "/in.txt STREAM LF\n/OUTFILE " +
                    dir_ + "/out.txt STREAM LF OVERWRITE\n",
                &log),
            2);
  EXPECT_NE(log.find("(INPIC) invalid picture string"), std::string::npos) << log;
  EXPECT_NE(log.find("05 A PIC X(5."), std::string::npos) << log;
}

// Database connections come from a dictionary as if written in the task, only those INCLUDE
// names: a source naming one left out is refused before anything connects.
TEST_F(DataDictionary, DatabaseConnectionsAreImportedByName) {
  write("CONNS", "/DBCONNECTION ORACLE a USER 'u' 'pw1'\n/DBCONNECTION ORACLE b\n");
  std::string log;
  EXPECT_EQ(run("/DATADICTIONARY CONNS VARNHOLT INCLUDE DATABASECONNECTIONS (A)\n"
                "/DBINPUT b TABLE t\n/OUTFILE " + dir_ + "/out.txt STREAM LF OVERWRITE\n",
                &log),
            2);
  EXPECT_NE(log.find("(DBCONNND) database connection \"B\" is not defined"), std::string::npos)
      << log;
  // A is there: no such message, the task goes on to connect.
  run("/DATADICTIONARY CONNS VARNHOLT INCLUDE DATABASECONNECTIONS (A)\n/DBINPUT a TABLE t\n"
      "/OUTFILE " + dir_ + "/out.txt STREAM LF OVERWRITE\n",
      &log);
  EXPECT_EQ(count(log, "(DBCONNND)"), 0) << log;
  EXPECT_EQ(log.find("pw1"), std::string::npos) << log;
}

// A copybook's fields through each COBOL dialect: a binary S9(5) takes 3 bytes in the COBOL
// dialect and 4 in VS COBOL, so the field after it starts one byte later there.
TEST_F(DataDictionary, CopybookDialectsSizeBinaryNumbers) {
  write("REC.cpy", "       01 REC.\n           05 N PIC S9(5) COMP.\n           05 T PIC X(2).\n");
  write("raw.txt", "abcdefg\n");
  const std::string tail = "/INFILE " + dir_ + "/raw.txt STREAM LF\n/OUTFILE " + dir_ +
                           "/out.txt STREAM LF OVERWRITE\n/REFORMAT T\n";
  struct Case {
    const char* language;
    const char* output;
  };
  const Case cases[] = {{"COBOL", "de\n"}, {"COBOL ANSI", "de\n"}, {"ANSI COBOL", "de\n"},
                        {"VSCOBOL", "ef\n"}};
  std::string log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    unlink((dir_ + "/out.txt").c_str());
    EXPECT_LE(run("/DATADICTIONARY REC.cpy " + std::string(c.language) + "\n" + tail, &log), 1)
        << log;
    EXPECT_EQ(read("out.txt"), c.output);
  }
  // A sort keyed on a copybook field orders as the same layout written in the task does.
  write("CUST.cpy", "       01 CUST-REC.\n           05 CUST-ID PIC 9(6).\n"
                    "           05 CUST-NAME PIC X(4).\n");
  write("cust.txt", "000300carl\n000010anna\n000200bert\n000020adam\n");
  const std::string sortTail = "/INFILE " + dir_ + "/cust.txt STREAM LF\n/KEYS CUST-ID\n/OUTFILE " +
                               dir_ + "/out.txt STREAM LF OVERWRITE\n";
  ASSERT_LE(run("/DATADICTIONARY CUST.cpy COBOL\n" + sortTail, &log), 1) << log;
  const std::string throughCopybook = read("out.txt");
  ASSERT_LE(run("/RECORDLAYOUT CUST-REC { CUST-ID ZD 6, CUST-NAME CHARACTER 4 }\n" + sortTail,
                &log),
            1)
      << log;
  EXPECT_EQ(throughCopybook, read("out.txt"));
  EXPECT_EQ(throughCopybook, "000010anna\n000020adam\n000200bert\n000300carl\n");
}

// Collating sequences and server connections come from a dictionary as if written in the task:
// the imported sequence orders the keys, the imported connection is the one a source names.
TEST_F(DataDictionary, ImportsSequencesAndServerConnections) {
  write("MORE",
        "/COLLATINGSEQUENCE s ASCII FOLDED\n"
        "/SERVERCONNECTION \"127.0.0.2\" SFTP USER \"u\" \"p\" ALIAS box\n");
  write("mixed.txt", "Bb\naa\nBa\nAb\n");
  const std::string out = " /OUTFILE " + dir_ + "/out.txt STREAM LF OVERWRITE\n";
  std::string log;
  EXPECT_EQ(run("/DATADICTIONARY MORE VARNHOLT\n/INFILE " + dir_ +
                    "/mixed.txt STREAM LF\n/KEYS 1 CHARACTER 2 s\n" + out,
                &log),
            0)
      << log;
  EXPECT_EQ(read("out.txt"), "aa\nAb\nBa\nBb\n");
  // Without the dictionary the sequence is not known.
  EXPECT_EQ(run("/INFILE " + dir_ + "/mixed.txt STREAM LF\n/KEYS 1 CHARACTER 2 s\n" + out, &log),
            2);
  // The imported connection is found (no server answers on 127.0.0.2: the connect fails).
  EXPECT_EQ(run("/DATADICTIONARY MORE VARNHOLT INCLUDE SERVERCONNECTIONS ALL\n"
                "/INFILE /x SERVERCONNECTION box STREAM LF\n/KEYS 1 CHARACTER 2\n" + out,
                &log),
            2);
  EXPECT_EQ(count(log, "(SVRCONND)"), 0) << log;
  EXPECT_NE(log.find("127.0.0.2"), std::string::npos) << log;
}

}  // namespace TALVANE_UNITY_ID
