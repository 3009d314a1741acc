// Grid sources and targets added to a defined task through the grid calls: each takes the record
// format of the task's first plain file source, reads or writes its descriptor, and is numbered
// and linked where the task's sources and targets continue.
#include "engine/execution/vhgrid.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/api/tests/CallFilesFixture.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhstates.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/PartitionSchemeFuntions.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "include/talvane/tlv.h"
#include "include/talvane/varn.h"

namespace TALVANE_UNITY_ID {

class GridCalls : public CallFilesTest {
 protected:
  int define(const std::string& text) {
    int handle = 0;
    EXPECT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      &handle),
              0);
    return handle;
  }
  static TaskDefinition* taskOf(int* handle) {
    TaskDefinition* task = nullptr;
    callMapped([&](StateRecord* state) { task = state->task; }, call_states::definition_setters,
               handle);
    return task;
  }
};

TEST_F(GridCalls, SourcesAndTargetsTakeTheFirstFileSourcesFormat) {
  int handle = define("/INFILE " + dir_ + "/a.dat 12 FIXED\n/INFILE " + dir_ +
                      "/b.dat 12 FIXED\n/KEYS 1 CHARACTER 2\n/OUTFILE " + dir_ + "/o.dat\n");
  ASSERT_EQ(tlv_add_source_for_grid_computing("previous", 8, 7, handle), 0);
  ASSERT_EQ(tlv_add_target_for_grid_computing("following", 9, 9, handle), 0);
  TaskDefinition* task = taskOf(&handle);
  ASSERT_NE(task, nullptr);
  const InputEntry* first = task->inputList.head;
  const InputEntry* added = task->inputList.tail;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(added, first);
  EXPECT_EQ(added->next, nullptr);
  EXPECT_EQ(added->number, 2);  // one above the task's highest source number
  const auto* spec = static_cast<const SourceSpecification*>(added->sourcePart);
  const auto* firstSpec = static_cast<const SourceSpecification*>(first->sourcePart);
  EXPECT_EQ(spec->recordFormat, firstSpec->recordFormat);
  EXPECT_EQ(added->maxRecordLength, first->maxRecordLength);
  EXPECT_EQ(added->minRecordLength, first->minRecordLength);
  const auto* file = static_cast<const FileSourcePart*>(spec->specPart);
  const auto* firstFile = static_cast<const FileSourcePart*>(firstSpec->specPart);
  EXPECT_EQ(file->name, nullptr);
  EXPECT_EQ(file->nameLength, 7);  // the descriptor
  EXPECT_EQ(std::string(file->previousTaskName, file->previousTaskNameLength), "previous");
  EXPECT_EQ(file->encoding, firstFile->encoding);

  const OutputEntry* target = task->outputList.tail;
  ASSERT_NE(target, task->outputList.head);
  EXPECT_EQ(target->maxRecordLength, first->maxRecordLength);
  EXPECT_EQ(target->targetSpecification->recordFormat, firstSpec->recordFormat);
  const auto* out = static_cast<const TargetFilePart*>(target->targetSpecification->specPart);
  EXPECT_EQ(out->nameLength, 9);
  EXPECT_EQ(std::string(out->followingTaskName, out->followingTaskNameLength), "following");
  varn_end(&handle);
}

TEST_F(GridCalls, TheInputSideIsReplacedByOneGridSource) {
  int handle = define("/INFILE " + dir_ + "/a.dat 20 FIXED\n/INFILE " + dir_ +
                      "/b.dat 20 FIXED\n/KEYS 1 CHARACTER 2\n/OUTFILE " + dir_ + "/o.dat\n");
  ASSERT_EQ(tlv_setup_input_side_for_grid_computing("p", 1, 3, 0, handle), 0);
  TaskDefinition* task = taskOf(&handle);
  ASSERT_NE(task, nullptr);
  const InputEntry* only = task->inputList.head;
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only, task->inputList.tail);
  EXPECT_EQ(only->number, 0);
  EXPECT_EQ(only->maxRecordLength, 20);  // the format of the sources it replaced
  const auto* spec = static_cast<const SourceSpecification*>(only->sourcePart);
  EXPECT_EQ(static_cast<const FileSourcePart*>(spec->specPart)->nameLength, 3);
  varn_end(&handle);
}

// The grid analysis of defined tasks: the capability bits, the counters and the reasons in
// order, through the call interface as a grid program asks (the reason text from the C heap).
TEST_F(GridCalls, TheAnalysisGivesTheBitsCountersAndReasonsOfTheTask) {
  // The XML source's document, which its set-up reads.
  std::ofstream(dir_ + "/o.xsd")
      << "<?xml version='1.0'?>\n<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
         "<xs:element name='orders'><xs:complexType><xs:sequence>\n"
         "<xs:element name='order' minOccurs='0' maxOccurs='unbounded'><xs:complexType>\n"
         "<xs:sequence><xs:element name='customer' type='xs:string'/></xs:sequence>\n"
         "</xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element>\n"
         "</xs:schema>\n";
  std::ofstream(dir_ + "/o.xml")
      << "<?xml version='1.0'?>\n<orders xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
         " xsi:noNamespaceSchemaLocation='" + dir_ + "/o.xsd'>\n"
         "<order><customer>ab</customer></order>\n</orders>\n";
  const std::string a = " /INFILE " + dir_ + "/a.dat 12 FIXED";
  const std::string b = " /INFILE " + dir_ + "/b.dat 12 FIXED";
  const std::string out = " /OUTFILE " + dir_ + "/o.dat";
  struct Case {
    std::string task;
    int bits;
    int first;
    int targets;
    const char* reasons;
    bool inputSideWithFlag = false;  // the copy's input side set up for the grid with the flag
    int side = 0;                    // the join side selected, 0 for none
  };
  const std::string left = a + " /FIELDS lk 1 CHARACTER 2 /JOINKEYS lk";
  const std::string right = b + " /FIELDS rk 1 CHARACTER 2 /JOINKEYS rk";
  const std::string sortedRight = b + b + " /FIELDS rk 1 CHARACTER 2 /JOINKEYS SORTED rk";
  const std::string numbered = " /DERIVEDFIELD r RECORDNUMBER 10 EN";
  const std::string aliased = " /INFILE " + dir_ + "/a.dat ALIAS x 12 FIXED";
  const std::string summed = " /FIELDS n 3 EN 4, m 7 EN 4, t 11 EN 2 /KEYS 1 CHARACTER 2";
  const Case cases[] = {
      {a + b + " /KEYS 1 CHARACTER 2" + out, 55, 4, 0, "GVSORT"},
      {"/MERGE" + a + b + " /KEYS 1 CHARACTER 2" + out, 53, 0, 0, "GVSORT,GVPRESORTED"},
      {"/MERGE" + a + " /KEYS 1 CHARACTER 2" + out, 55, 0, 0, "GVSORT"},
      {"/COPY" + a + b + out, 3, 0, 0, "GVSTABLE"},
      {"/COPY" + a + b + out, 7, 0, 0, "", true},
      {"/STABLE" + a + " /KEYS 1 CHARACTER 2" + out, 51, 4, 0, "GVSORT,GVSTABLE"},
      {"/SKIPRECORD 3" + a + " /KEYS 1 CHARACTER 2" + out, 63, 4, 0, "GVSORT,GVBULKPROC"},
      {a + " /INFILE " + dir_ + "/b.txt STREAM LF /KEYS 1 CHARACTER 2" + out, 49, 4, 0,
       "GVSORT,GVMIXEDINPUTS"},
      {"/INPROCEDURE 12 /KEYS 1 CHARACTER 2" + out, 49, 4, 0, "GVSORT,GVMIXEDINPUTS,GVBADINPUT"},
      // Sources a grid node cannot read from the middle of its share: each condition once.
      {a + " /INFILE " + dir_ + "/m.dat 12 MFVARIABLE /KEYS 1 CHARACTER 2" + out, 49, 4, 0,
       "GVSORT,GVMIXEDINPUTS,GVBADINPUT"},
      {a + " /INFILE " + dir_ + "/m.txt MFLINESEQUENTIAL /KEYS 1 CHARACTER 2" + out, 49, 4, 0,
       "GVSORT,GVMIXEDINPUTS,GVBADINPUT"},
      {a + " /INFILE " + dir_ + "/i.dat 12 FIXED INDEXED /KEYS 1 CHARACTER 2" + out, 49, 4, 0,
       "GVSORT,GVBADINPUT"},
      {a + " /INFILE " + dir_ + "/i.dat 12 FIXED SEQUENTIAL /KEYS 1 CHARACTER 2" + out, 55, 4, 0,
       "GVSORT"},
      {a + " /INFILE " + dir_ + "/m.dat 12 MFVARIABLE INDEXED /KEYS 1 CHARACTER 2" + out, 49, 4,
       0, "GVSORT,GVMIXEDINPUTS,GVBADINPUT,GVBADINPUT"},
      {a + " /INFILE " + dir_ + "/o.xml XML /KEYS 1 CHARACTER 2" + out, 49, 4, 0,
       "GVSORT,GVMIXEDINPUTS,GVBADINPUT"},
      {"/COPY", 0, 0, 0, "GVSTABLE,GVNOINPUTS"},
      {a + " /KEYS 1 CHARACTER 2 /FIELDS f 1 CHARACTER 2" + out + " /REFORMAT f", 55, 4, 1,
       "GVSORT"},
      {"/COPY ALLOWREORDERING" + a + out + " RECORDNUMBER", 23, 0, 0, "GVRECNUMBER"},
      // A reformat item of a value derived from the record number, as the text wrote it.
      {"/COPY ALLOWREORDERING" + a + " /DERIVEDFIELD r RECORDNUMBER 10 EN" + out + " /REFORMAT r",
       23, 0, 1, "GVRECNUMBER"},
      {"/COPY ALLOWREORDERING" + a + numbered + " /DERIVEDFIELD s r + 1 10 EN" + out +
           " /REFORMAT s",
       23, 0, 1, "GVRECNUMBER"},
      {"/COPY ALLOWREORDERING" + a + numbered + " /DERIVEDFIELD s 7 10 EN" + out + " /REFORMAT s",
       7, 0, 1, ""},
      // Through a function call's arguments, the first or a later one, calls within calls.
      {"/COPY ALLOWREORDERING" + a + numbered +
           " /DERIVEDFIELD s FUNCTIONCALL ToText(r) 10 CHARACTER" + out + " /REFORMAT s",
       23, 0, 1, "GVRECNUMBER"},
      {"/COPY ALLOWREORDERING" + a + numbered + " /DERIVEDFIELD s FUNCTIONCALL Mod(7, r + 1) 4 EN" +
           out + " /REFORMAT s",
       23, 0, 1, "GVRECNUMBER"},
      {"/COPY ALLOWREORDERING" + a + numbered +
           " /DERIVEDFIELD s FUNCTIONCALL Substring(FUNCTIONCALL ToText(r), 2, 3) 3 CHARACTER" +
           out + " /REFORMAT s",
       23, 0, 1, "GVRECNUMBER"},
      {"/COPY ALLOWREORDERING" + a + numbered +
           " /FIELDS q 1 CHARACTER 2 /DERIVEDFIELD s FUNCTIONCALL ToUpper(q) 2 CHARACTER" + out +
           " /REFORMAT s",
       7, 0, 1, ""},
      // Summaries of the first or last record of a key ask for a stable order, each once.
      {a + summed + " /SUMMARIZE TOTAL n, MAXIMUM m, AVERAGE t" + out, 55, 4, 0, "GVSORT"},
      {a + summed + " /SUMMARIZE" + out, 55, 4, 0, "GVSORT"},
      {a + summed + " /SUMMARIZE FIRST n, TOTAL m, LAST t" + out, 51, 4, 0,
       "GVSORT,GVSTABLESUM,GVSTABLESUM"},
      {"/MERGE" + a + b + summed + " /SUMMARIZE LAST n" + out, 49, 0, 0,
       "GVSORT,GVPRESORTED,GVSTABLESUM"},
      // A copy's completion drops its summary.
      {"/COPY ALLOWREORDERING" + a + summed + " /SUMMARIZE FIRST n" + out, 7, 0, 0, ""},
      // Conditions that ask which source a record came from, alone or within others.
      {"/COPY ALLOWREORDERING" + aliased + " /CONDITION c ALIAS EQ x /INCLUDE c" + out, 1, 0,
       0, "GVRECORIGIN"},
      {"/COPY ALLOWREORDERING" + aliased + " /FIELDS k 1 CHARACTER 2" +
           " /CONDITION c k EQ \"ab\" OR (k EQ \"cd\" AND ALIAS NE x) /INCLUDE c" + out,
       1, 0, 0, "GVRECORIGIN"},
      {"/COPY ALLOWREORDERING" + aliased + " /FIELDS k 1 CHARACTER 2" +
           " /CONDITION c k EQ \"ab\" /INCLUDE c" + out,
       7, 0, 0, ""},
      // Step 8's order.
      {aliased + summed + " /SUMMARIZE LAST n /CONDITION c ALIAS EQ x /INCLUDE c" + out +
           " RECORDNUMBER",
       49, 4, 0, "GVSORT,GVSTABLESUM,GVRECNUMBER,GVRECORIGIN"},
      {left + right + out, 3, 4, 0, "GVJOIN", false, 2},
      {left + right + " /JOIN UNPAIRED" + out, 0, 4, 0, "GVJOIN,GVJOINUNPAIRED", false, 2},
      // The other side's unpaired records decide.
      {left + right + " /JOIN UNPAIRED RIGHTSIDE" + out, 3, 4, 0, "GVJOIN", false, 2},
      {left + right + " /JOIN UNPAIRED RIGHTSIDE" + out, 0, 4, 0, "GVJOIN,GVJOINUNPAIRED", false,
       1},
      {left + sortedRight + out, 1, 0, 0, "GVJOIN,GVPRESORTED", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    int handle = define(c.task);
    ASSERT_NE(handle, 0);
    if (c.side != 0) ASSERT_EQ(varn_select_join_side(c.side, handle), 0);
    if (c.inputSideWithFlag) {
      ASSERT_EQ(tlv_setup_input_side_for_grid_computing("share", 5, 0, 1, handle), 0);
    }
    int mask = -1, first = -1, second = -1, third = -1, length = -1;
    char* reason = nullptr;
    ASSERT_EQ(tlv_can_run_on_grid(&mask, &first, &second, &third, &reason, &length, handle), 0)
        << tlv_get_error_number();
    EXPECT_EQ(mask, c.bits);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.targets);
    EXPECT_EQ(third, 0);
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(std::string(reason, static_cast<size_t>(length)), c.reasons);
    EXPECT_EQ(reason[length], '\0');
    tlv_free_allocated_memory(reason);
    varn_end(&handle);
  }
}

// A task that its completion before the run would end gets message 77 at severity 1024 from the
// analysis, which ends the invocation: no reasons, and the call's number is 42 (no message was
// shown). The checks that read the task as written run on the task; those that need its sources
// found, opened and completed run on a copy of it, so the task itself stays as written: defined
// again and run without the analysis, it ends the same way, or runs. Tasks whose completion only
// warns are analysed as before.
TEST_F(GridCalls, TheAnalysisEndsATaskItsCompletionWouldEnd) {
  const std::string records = "ab0001xxxxxxcd0002xxxxxx";
  {
    std::ofstream(dir_ + "/a.dat") << records;
    std::ofstream(dir_ + "/b.dat") << records;
    std::ofstream(dir_ + "/c.txt") << "\"ab\",1\n";
    std::ofstream(dir_ + "/bad.xml") << "this is no document\n";
  }
  const std::string a = " /INFILE " + dir_ + "/a.dat 12 FIXED";
  const std::string b = " /INFILE " + dir_ + "/b.dat 12 FIXED";
  const std::string out = " /OUTFILE " + dir_ + "/o.dat OVERWRITE";
  const std::string join = a + " /FIELDS lk 1 CHARACTER 2 /JOINKEYS lk" + b +
                           " /FIELDS rk 1 CHARACTER 2, n 3 EN 4 /JOINKEYS rk";
  struct Case {
    std::string task;
    int error;            // of the analysis; 0 when it answers
    const char* reasons;  // when it answers
  };
  const Case cases[] = {
      // A merge takes every record of its sources (285).
      {"/MERGE /SKIPRECORD 3" + a + b + " /KEYS 1 CHARACTER 2" + out, 1042, nullptr},
      // A join has no keys of its own and summarises nothing.
      {join + " /KEYS 1 CHARACTER 2" + out, 1042, nullptr},
      {join + " /SUMMARIZE TOTAL n" + out, 1042, nullptr},
      // Enclosing characters without a separator given as a text (1413).
      {" /INFILE " + dir_ + "/c.txt STREAM LF FIELDSEPARATOR NONE ENCLOSEDBY '\"'" +
           " /KEYS 1 CHARACTER 2" + out,
       1042, nullptr},
      // Found on the completed copy: a key naming no field.
      {a + " /FIELDS f 1 CHARACTER 2 /KEYS g" + out, 1042, nullptr},
      // A condition over a field no layout defines.
      {a + " /FIELDS f 1 CHARACTER 2 /CONDITION c g EQ \"ab\" /INCLUDE c /KEYS f" + out, 1042,
       nullptr},
      // Join sides of one key and of two.
      {a + " /FIELDS lk 1 CHARACTER 2 /JOINKEYS lk" + b +
           " /FIELDS rk 1 CHARACTER 2, rn 3 CHARACTER 4 /JOINKEYS rk, rn" + out,
       1042, nullptr},
      // A pattern that names no file.
      {" /INFILE " + dir_ + "/*.none EXPANDWILDCARDS 10 /KEYS 1 CHARACTER 2" + out, 1042,
       nullptr},
      // An XML source that is no document.
      {" /INFILE " + dir_ + "/bad.xml XML /KEYS 1 CHARACTER 2" + out, 1042, nullptr},
      // A copy writing over its own source (301).
      {"/COPY" + a + " /OUTFILE " + dir_ + "/a.dat", 1042, nullptr},
      // Completions that only warn: the copy's ignored keys, stable option and summary.
      {"/COPY" + a + " /KEYS 1 CHARACTER 2" + out, 0, "GVSTABLE"},
      {"/COPY /STABLE" + a + out, 0, "GVSTABLE"},
      {a + " /INFILE " + dir_ + "/c.txt STREAM LF ENCLOSEDBY '\"' /KEYS 1 CHARACTER 2" + out, 0,
       "GVSORT,GVMIXEDINPUTS"},
      // A completed copy that passes.
      {a + " /FIELDS f 1 CHARACTER 2 /CONDITION c f EQ \"ab\" /INCLUDE c /KEYS f" + out, 0,
       "GVSORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    int handle = define(c.task);
    ASSERT_NE(handle, 0);
    int mask = -1, first = -1, second = -1, third = -1, length = -1;
    char* reason = nullptr;
    const int status =
        tlv_can_run_on_grid(&mask, &first, &second, &third, &reason, &length, handle);
    if (c.error != 0) {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(tlv_get_error_number(), c.error);
      EXPECT_EQ(reason, nullptr);
      EXPECT_EQ(varn_run(handle), -1) << "the invocation has ended";
    } else {
      EXPECT_EQ(status, 0) << tlv_get_error_number();
      if (reason != nullptr) {
        EXPECT_EQ(std::string(reason, static_cast<size_t>(length)), c.reasons);
      }
    }
    if (reason != nullptr) tlv_free_allocated_memory(reason);
    varn_end(&handle);
    handle = define(c.task);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(varn_run(handle), c.error != 0 ? -1 : 0) << varn_get_error_number();
    varn_end(&handle);
  }
  std::ifstream kept(dir_ + "/a.dat");
  std::stringstream text;
  text << kept.rdbuf();
  EXPECT_EQ(text.str(), records) << "the copies wrote no file";
}

// A source read from a pipe is read by the run alone: the analysis completes no copy of a task
// whose completion would take bytes from it (the header line that names the fields, and the
// records read with it), and the run writes every record.
TEST_F(GridCalls, ASourceReadFromAPipeKeepsEveryByteForTheRun) {
  std::string lines = "A,B\n";
  std::string expected;
  for (int i = 0; i < 500; ++i) {
    const std::string key = std::string(1, static_cast<char>('a' + (i * 7) % 26)) + "k";
    lines += key + "," + std::to_string(i) + "\n";
  }
  const std::string unsorted = dir_ + "/records.txt";
  std::ofstream(unsorted) << lines.substr(4);
  const std::string sorted = dir_ + "/gnu.txt";
  ASSERT_EQ(std::system(("LC_ALL=C sort -s -t, -k1,1 '" + unsorted + "' > '" + sorted + "'")
                            .c_str()),
            0);
  int data[2];
  ASSERT_EQ(pipe(data), 0);
  ASSERT_EQ(write(data[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  close(data[1]);
  const int saved = dup(STDIN_FILENO);
  ASSERT_EQ(dup2(data[0], STDIN_FILENO), STDIN_FILENO);
  close(data[0]);
  const std::string out = dir_ + "/o.txt";
  int handle = define("/HEADER h 1 RECORDS NAMESRECORD 1 LAYOUT l /INFILE /dev/stdin STREAM LF"
                      " FIELDSEPARATOR ',' HEADER h LAYOUT l /KEYS A /OUTFILE " + out +
                      " STREAM LF");
  int mask = -1, first = -1, second = -1, third = -1, length = -1;
  char* reason = nullptr;
  EXPECT_EQ(tlv_can_run_on_grid(&mask, &first, &second, &third, &reason, &length, handle), 0)
      << tlv_get_error_number();
  if (reason != nullptr) tlv_free_allocated_memory(reason);
  EXPECT_EQ(varn_run(handle), 0) << varn_get_error_number();
  varn_end(&handle);
  dup2(saved, STDIN_FILENO);
  close(saved);
  std::ifstream written(out);
  std::stringstream text;
  text << written.rdbuf();
  std::ifstream gnu(sorted);
  std::stringstream want;
  want << gnu.rdbuf();
  EXPECT_EQ(text.str(), want.str());
}

// A task analysed and then reshaped for the grid runs as the same task reshaped without the
// analysis: the analysis adds no default target beside the grid's, changes no source's record
// format, and the records written are GNU sort's (or the input's, for a copy).
TEST_F(GridCalls, AnAnalysedTaskRunsAsTheSameTaskUnanalysed) {
  const std::string input = dir_ + "/in.txt";
  {
    std::ofstream lines(input);
    unsigned seed = 7;
    for (int i = 0; i < 3000; ++i) {
      seed = seed * 1103515245u + 12345u;
      lines << static_cast<char>('a' + (seed >> 16) % 26)
            << static_cast<char>('a' + (seed >> 8) % 7) << ' ' << i << '\n';
    }
  }
  auto fileText = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string sorted = dir_ + "/gnu.txt";
  ASSERT_EQ(std::system(("LC_ALL=C sort -s -k1.1,1.2 '" + input + "' > '" + sorted + "'").c_str()),
            0);
  struct Case {
    std::string task;
    std::string expected;  // the file holding the records the run must write
  };
  const Case cases[] = {
      {"/INFILE " + input + " STREAM LF /KEYS 1 CHARACTER 2", sorted},
      {"/INFILE " + input + " /KEYS 1 CHARACTER 2", sorted},  // the record format left open
      {"/COPY /INFILE " + input + " STREAM LF", input},
  };
  for (const Case& c : cases) {
    std::string written[2];
    for (int analysed = 0; analysed < 2; ++analysed) {
      SCOPED_TRACE(c.task + (analysed != 0 ? " (analysed)" : ""));
      int handle = define(c.task);
      ASSERT_NE(handle, 0);
      TaskDefinition* task = taskOf(&handle);
      ASSERT_NE(task, nullptr);
      const auto* spec = static_cast<const SourceSpecification*>(task->inputList.head->sourcePart);
      const uint32_t format = spec->recordFormat;
      if (analysed != 0) {
        int mask = -1, first = -1, second = -1, third = -1, length = -1;
        char* reason = nullptr;
        ASSERT_EQ(tlv_can_run_on_grid(&mask, &first, &second, &third, &reason, &length, handle),
                  0);
        tlv_free_allocated_memory(reason);
        EXPECT_EQ(task->outputList.head, nullptr) << "no default target";
        EXPECT_EQ(task->inputList.head, task->inputList.tail);
        EXPECT_EQ(spec->recordFormat, format) << "the record format as written";
      }
      const std::string path = dir_ + "/grid" + std::to_string(analysed) + ".txt";
      const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(descriptor, 0);
      ASSERT_EQ(tlv_setup_output_side_for_grid_computing(handle), 0);
      ASSERT_EQ(tlv_add_target_for_grid_computing("next", 4, descriptor, handle), 0);
      int targets = -1;
      ASSERT_EQ(tlv_get_target_count(handle, &targets), 0);
      EXPECT_EQ(targets, 1);
      EXPECT_EQ(varn_run(handle), 0) << varn_get_error_number();
      varn_end(&handle);
      close(descriptor);
      written[analysed] = fileText(path);
    }
    EXPECT_EQ(written[1], written[0]);
    EXPECT_EQ(written[1], fileText(c.expected));
  }
  // A VSAM source keeps its own record format: the run's completion takes it as unblocked
  // variable records.
  int handle = define("/INFILE " + dir_ + "/v.dat MAINFRAMEVSAM /KEYS 1 CHARACTER 2 /OUTFILE " +
                      dir_ + "/o.dat");
  TaskDefinition* task = taskOf(&handle);
  ASSERT_NE(task, nullptr);
  const auto* spec = static_cast<const SourceSpecification*>(task->inputList.head->sourcePart);
  ASSERT_EQ(spec->recordFormat, kFormatMainframeVsam);
  int mask = -1, first = -1, second = -1, third = -1, length = -1;
  char* reason = nullptr;
  ASSERT_EQ(tlv_can_run_on_grid(&mask, &first, &second, &third, &reason, &length, handle), 0);
  tlv_free_allocated_memory(reason);
  EXPECT_EQ(spec->recordFormat, kFormatMainframeVsam);
  varn_end(&handle);
}

// A source whose file part carries labelled-tape or multi-volume words is a tape a grid node
// cannot take its share of.
TEST_F(GridCalls, ATapeSourceIsBadInputForTheGrid) {
  for (int word = 0; word < 3; ++word) {
    SCOPED_TRACE(word);
    int handle = define("/INFILE " + dir_ + "/a.dat 12 FIXED /KEYS 1 CHARACTER 2 /OUTFILE " +
                        dir_ + "/o.dat");
    TaskDefinition* task = taskOf(&handle);
    ASSERT_NE(task, nullptr);
    auto* spec = static_cast<SourceSpecification*>(task->inputList.head->sourcePart);
    auto* file = static_cast<FileSourcePart*>(spec->specPart);
    static int label = 0;
    if (word == 0) file->tapeLabel = &label;
    if (word == 1) file->volumeNumber = 2;
    if (word == 2) file->tapeFlags[1] = 1;
    int mask = -1, first = -1, second = -1, third = -1, length = -1;
    char* reason = nullptr;
    ASSERT_EQ(tlv_can_run_on_grid(&mask, &first, &second, &third, &reason, &length, handle), 0);
    EXPECT_EQ(mask, 49);
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(std::string(reason, static_cast<size_t>(length)), "GVSORT,GVBADINPUT");
    tlv_free_allocated_memory(reason);
    varn_end(&handle);
  }
}

// Partitions added one after the other go to one grid target named " " with the template's
// format, under one scheme without a name that counts them (random distribution, 100 records a
// turn), each an item of its tag and a copy of its value, in call order.
TEST_F(GridCalls, PartitionsGoToOneGridTargetInCallOrder) {
  int handle = define("/INFILE " + dir_ + "/a.dat 12 FIXED /KEYS 1 CHARACTER 2 /OUTFILE " + dir_ +
                      "/o.dat");
  const char* values[] = {"north", "south-east", "w"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(tlv_add_partition_for_grid_computing(
                  values[i], static_cast<int>(std::strlen(values[i])), 10 + i, handle),
              0);
  }
  TaskDefinition* task = taskOf(&handle);
  ASSERT_NE(task, nullptr);
  const PartitionScheme* scheme = task->partitionSchemes;
  ASSERT_NE(scheme, nullptr);
  EXPECT_EQ(scheme->nextScheme, nullptr) << "one scheme";
  EXPECT_EQ(scheme->schemeName.length, 0);
  EXPECT_EQ(scheme->distribution, 0);
  ASSERT_NE(scheme->sizeOption, nullptr);
  EXPECT_EQ(scheme->sizeOption->sizeKind, 2);
  EXPECT_EQ(scheme->sizeOption->sizeValue.count, 3);
  const auto* turn = static_cast<const RandomChunkSize*>(scheme->distributionDetails);
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->chunkSize, 100.0);
  EXPECT_EQ(turn->chunkUnit, 2);
  const OutputEntry* target = task->outputList.tail;
  ASSERT_NE(target, task->outputList.head) << "one target added beside the task's own";
  EXPECT_EQ(target->maxRecordLength, 12);
  const auto* file = static_cast<const TargetFilePart*>(target->targetSpecification->specPart);
  EXPECT_EQ(std::string(file->followingTaskName, file->followingTaskNameLength), " ");
  EXPECT_EQ(file->partitionDefinition, scheme);
  const auto* item = static_cast<const PartitionTargetItem*>(file->partitionItems);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->word, 10 + i);
    EXPECT_EQ(std::string(item->text.data, static_cast<size_t>(item->text.length)), values[i]);
    item = item->next;
  }
  EXPECT_EQ(item, nullptr);
  // The grid program gives the target its file; a task run as it is stops with message 2376
  // naming the target.
  EXPECT_EQ(varn_run(handle), -1);
  EXPECT_EQ(varn_get_error_number(), 1000 + 2376);
  varn_end(&handle);
}

}  // namespace TALVANE_UNITY_ID
