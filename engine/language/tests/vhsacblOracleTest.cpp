// Copybook layouts against GnuCOBOL: for each copybook fixture a COBOL program is generated that
// prints, for every named item, its address minus the record's address and its FUNCTION
// BYTE-LENGTH; the reader's start positions and lengths must be the same. The minimal binary
// sizes of dialect 1 are cobc's -fbinary-size=1--8, the standard sizes (the option bit) 2-4-8.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/language/CobolCopybookMetadataAccessImp.h"
#include "engine/language/tests/StatementHarness.h"
#include "engine/language/vhread.h"
#include "engine/language/vhsacbl.h"

namespace TALVANE_UNITY_ID {

using Layout = std::map<std::string, std::pair<int, int>>;  // name -> offset, length

// Pairs an item's plain name, the key in both layouts, with the operand that addresses its first
// occurrence in the generated program. An item in a table within a table is written NAME(1, 1).
struct Reference {
  std::string name;
  std::string reference;  // with (1) for every repeated item it lies in
};

// Computes the same layout twice. readLayout parses the copybook with the engine and collects the
// references on the way; oracleLayout needs those references to generate, compile and run a COBOL
// program, and parses what it prints. Both results are keyed by item name, so the names in a
// fixture must be unique.
class CopybookOracle : public StatementTest {
 protected:
  // The reader's layout of the fixture, and the references of its named items (the record first).
  Layout readLayout(const std::string& file, int bits, std::vector<Reference>* references) {
    fresh();
    task_->cobolSettings.cobolDialect = 1;
    task_->cobolSettings.cobolOptionBits = bits;
    NameRecord name{};
    name.length = static_cast<int32_t>(file.size());
    // Leaves the last byte of the zeroed record alone, so the name stays NUL-terminated.
    file.copy(name.text, sizeof name.text - 1);
    EXPECT_EQ(vhparse_cobol_copybook(task_, &name), 42) << file;
    Layout layout;
    std::vector<std::pair<int, int>> open;  // level and subscripts of the enclosing items
    for (const FieldDefinition* f = task_->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
      const PositionPart* part = f->layout.positionPart;
      const auto& p = part->positional;
      while (!open.empty() && open.back().first >= part->level) open.pop_back();
      // Items of the same or a deeper level have just been popped, so the last open item is the
      // enclosing one. When a level 05 follows a level 10, both the 10 and the previous 05 are
      // closed and the 01 remains.
      int subscripts = open.empty() ? 0 : open.back().second;
      // A level-66 entry renames other items and encloses none, so it adds no subscript and is not
      // pushed.
      if (part->level != 66 && p.occurrenceCount > 0) ++subscripts;
      if (part->level != 66) open.emplace_back(part->level, subscripts);
      // Unnamed items are skipped only after being pushed: an unnamed group that repeats still
      // adds a subscript to the items below it.
      if (f->name.length == 0) continue;
      const std::string itemName(f->name.data, static_cast<size_t>(f->name.length));
      std::string reference = itemName;
      if (subscripts > 0) {
        reference += "(1";
        for (int i = 1; i < subscripts; ++i) reference += ", 1";
        reference += ")";
      }
      references->push_back(Reference{itemName, reference});
      // The engine counts positions from 1, the address difference in the oracle from 0.
      layout[itemName] = {p.startPosition - 1, p.length};
    }
    return layout;
  }

  // GnuCOBOL's layout of the same items.
  Layout oracleLayout(const std::string& file, const std::string& binarySize,
                      const std::vector<Reference>& references) {
    std::ostringstream program;
    program << "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. ORACLE.\n"
               "       DATA DIVISION.\n       WORKING-STORAGE SECTION.\n";
    std::ifstream copybook(file);
    // The copybook is inserted as it stands, so its columns must fit the fixed format of the lines
    // around it.
    program << copybook.rdbuf();
    // COBOL does not calculate with pointers, so each one is redefined as a native 8-byte integer.
    // This assumes 64-bit addresses. The ORACLE- prefix keeps these helpers apart from the
    // copybook's names.
    program << "       01  ORACLE-P1 USAGE POINTER.\n"
               "       01  ORACLE-N1 REDEFINES ORACLE-P1 PIC S9(18) COMP-5.\n"
               "       01  ORACLE-P2 USAGE POINTER.\n"
               "       01  ORACLE-N2 REDEFINES ORACLE-P2 PIC S9(18) COMP-5.\n"
               "       01  ORACLE-D PIC 9(9).\n       01  ORACLE-L PIC 9(9).\n"
               "       PROCEDURE DIVISION.\n"
            << "           SET ORACLE-P1 TO ADDRESS OF " << references.front().reference << "\n";
    for (const Reference& r : references) {
      // Prints one line per item: name, offset and length, the numbers padded with zeros to nine
      // digits. An item at byte 21 with length 2 appears as its name, 000000020 and 000000002.
      program << "           SET ORACLE-P2 TO ADDRESS OF " << r.reference << "\n"
              << "           COMPUTE ORACLE-D = ORACLE-N2 - ORACLE-N1\n"
              << "           MOVE FUNCTION BYTE-LENGTH(" << r.reference << ") TO ORACLE-L\n"
              << "           DISPLAY \"" << r.name << " \" ORACLE-D \" \" ORACLE-L\n";
    }
    program << "           STOP RUN.\n";
    const std::string source = dir_ + "/oracle.cob";
    const std::string binary = dir_ + "/oracle";
    std::ofstream(source) << program.str();
    // The quotes let the paths contain blanks, and the redirection puts the compiler's messages
    // into the test output.
    const std::string compile = "cobc -x -fbinary-size=" + binarySize + " -o '" + binary + "' '" +
                                source + "' 2>&1";
    // An ASSERT cannot be used in a function that returns a value, so a failed compilation is
    // recorded here and the function goes on.
    EXPECT_EQ(std::system(compile.c_str()), 0) << compile;
    Layout layout;
    FILE* output = popen(("'" + binary + "'").c_str(), "r");
    // An empty layout differs from the engine's, so the comparison in the test reports this too.
    if (output == nullptr) return layout;
    char line[256];
    while (fgets(line, sizeof line, output) != nullptr) {
      std::istringstream fields(line);
      std::string name;
      int offset = 0;
      int length = 0;
      // Extraction reads decimal, so leading zeros do no harm. A line without a name and two
      // numbers is ignored.
      if (fields >> name >> offset >> length) layout[name] = {offset, length};
    }
    pclose(output);
    return layout;
  }
};

TEST_F(CopybookOracle, OffsetsAndLengthsAreGnuCobols) {
  struct Case {
    const char* file;
    int bits;
    const char* binarySize;
  };
  const Case cases[] = {
      {"customer.cpy", 0, "1--8"}, {"customer.cpy", 1, "2-4-8"}, {"binary.cpy", 0, "1--8"},
      {"binary.cpy", 1, "2-4-8"},  {"signs.cpy", 0, "1--8"},
  };
  for (const Case& c : cases) {
    const std::string file = std::string(TALVANE_TEST_DATA) + "/copybooks/" + c.file;
    std::vector<Reference> references;
    const Layout ours = readLayout(file, c.bits, &references);
    // The oracle takes the first reference as the record, so the list must not be empty.
    ASSERT_FALSE(references.empty()) << c.file;
    const Layout theirs = oracleLayout(file, c.binarySize, references);
    // Comparing whole maps also catches an item that appears on one side only.
    EXPECT_EQ(ours, theirs) << c.file << " with -fbinary-size=" << c.binarySize;
  }
}

// The access object reads the copybook in a linked invocation of its own, in its dialect.
class CopybookAccess : public ::testing::Test {
 protected:
  // Covers a test that leaves the loop early through an ASSERT; otherwise each case ends its own
  // invocations.
  void TearDown() override { endAllInvocations(); }
};

TEST_F(CopybookAccess, ReadsTheCopybookIntoTheLinkedTaskInItsDialect) {
  struct Case {
    const char* file;
    int dialect;
    int deltaType;     // DELTA PIC S9(5): zoned decimal by dialect
    int errorNumber;   // of the calling invocation
  };
  const Case cases[] = {
      {"customer.cpy", 1, 7, 0},
      {"customer.cpy", 2, 5, 0},
      {"missing.cpy", 1, -1, 3160},
  };
  for (const Case& c : cases) {
    const std::string path = std::string(TALVANE_TEST_DATA) + "/copybooks/" + c.file;
    NameRecord file{};
    file.length = static_cast<int32_t>(path.size());
    path.copy(file.text, sizeof file.text - 1);
    int outer = 0;
    setState(2, &outer);
    int linked = 0;
    // The handle is carried out of the callback by reference. It remains 0 if the callback does
    // not get that far.
    const CallOutcome outcome = callMapped(
        [&](StateRecord*) {
          CobolCopybookMetadataAccessImp* reader =
              CobolCopybookMetadataAccessImp::create(file, c.dialect, 0, 0);
          reader->read(nullptr, 0, nullptr, 0);
          linked = reader->linkedInvocation();
        },
        StatePair{2, 2}, &outer);
    EXPECT_EQ(outcome.result.errorNumber, c.errorNumber) << c.file;
    // A negative type marks the case whose copybook does not exist: there is no layout to look at,
    // only the error number checked above.
    if (c.deltaType < 0) {
      endAllInvocations();
      continue;
    }
    ASSERT_NE(linked, 0);
    // The value -1 survives if the callback does not run or finds no DELTA, and then fails the
    // comparisons below.
    int deltaType = -1;
    int state = -1;
    // Enters the linked invocation through its own handle, since the layout hangs on its task and
    // not on the caller's.
    callMapped(
        [&](StateRecord* record) {
          state = record->state;
          ASSERT_EQ(record->task->isLinkedTask, 1);
          for (const FieldDefinition* f = record->task->layoutFields; f != nullptr;
               f = f->layout.nextLayoutField) {
            if (std::string(f->name.data, f->name.length) == "DELTA") {
              deltaType = f->layout.positionPart->positional.dataType;
            }
          }
        },
        StatePair{0, 7}, &linked);
    EXPECT_EQ(state, 2) << c.file;
    EXPECT_EQ(deltaType, c.deltaType) << c.file << " dialect " << c.dialect;
    endAllInvocations();
  }
}

}  // namespace TALVANE_UNITY_ID
