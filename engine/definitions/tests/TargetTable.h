// A table of selections computed in one run of the command program: each case a target of its
// own that selects by the case's statements, read back from its own file.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

class TargetTableTest : public TalvaneDirectoryTest {
 protected:
  static constexpr const char* kMissing = "(no file of this case's records)";

  // Runs the task followed by a target for each case: case i writes case<i>.out in the given
  // form ("STREAM LF", "FIXED 10") and selects by selections[i] (an /INCLUDE or /OMIT group,
  // or nothing). Answers the run's status; outputs gets case i's file, or kMissing.
  int runTargets(const std::string& task, const std::vector<std::string>& selections,
                 const std::string& form, std::vector<std::string>* outputs, std::string* log,
                 const std::string& environment = "") {
    std::string targets;
    for (size_t i = 0; i < selections.size(); ++i) {
      const std::string file = dir_ + "/" + caseFile(i);
      unlink(file.c_str());
      targets += "/OUTFILE " + caseFile(i) + " " + form + "\n" + selections[i];
    }
    const int status = run(task + targets, log, environment);
    outputs->clear();
    for (size_t i = 0; i < selections.size(); ++i) {
      const std::string file = dir_ + "/" + caseFile(i);
      outputs->push_back(exists(file) ? readFile(file) : kMissing);
    }
    return status;
  }

  // The conditions named pick0, pick1, ... as /CONDITION statements, and the groups that
  // include the records each one holds for, a group a case.
  static std::string conditionsOf(const std::vector<std::string>& conditions) {
    std::string statements;
    for (size_t i = 0; i < conditions.size(); ++i) {
      statements += "/CONDITION pick" + std::to_string(i) + " " + conditions[i] + "\n";
    }
    return statements;
  }
  static std::vector<std::string> includesOf(size_t count) {
    std::vector<std::string> groups;
    for (size_t i = 0; i < count; ++i) groups.push_back("/INCLUDE pick" + std::to_string(i) + "\n");
    return groups;
  }

  static std::string caseFile(size_t i) { return "case" + std::to_string(i) + ".out"; }
};
