// A table of function cases computed in one run of the command program: each case a record of
// its own and a derived field of its own, read back from its own line.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

class CaseTableTest : public TalvaneDirectoryTest {
 protected:
  static constexpr const char* kMissing = "(no line of this case's values)";

  // Case i's record is line i of the input and its call the derived field vi; every line is
  // written as each vi followed by a bar. The head is the task up to its fields (reading the
  // input). Answers the run's status; values gets case i's value read from line i, or kMissing
  // where the line is missing or holds another number of values.
  int runCases(const std::string& head, const std::string& input,
               const std::vector<std::string>& records, const std::vector<std::string>& calls,
               std::vector<std::string>* values, std::string* log) {
    std::string lines;
    std::string derived;
    std::string reformat;
    for (size_t i = 0; i < calls.size(); ++i) {
      const std::string v = "v" + std::to_string(i);
      lines += records[i] + "\n";
      derived += "/DERIVEDFIELD " + v + " FUNCTIONCALL " + calls[i] + "\n";
      reformat += (i == 0 ? "" : ", ") + v + ", bar";
    }
    writeFile(dir_ + "/" + input, lines);
    unlink((dir_ + "/out.txt").c_str());
    const int status = run(head + derived +
                               "/DERIVEDFIELD bar '|' 1 CHARACTER\n"
                               "/OUTFILE out.txt STREAM LF OVERWRITE 2000\n/REFORMAT " +
                               reformat + "\n",
                           log);
    const std::string out = readFile(dir_ + "/out.txt");
    values->assign(calls.size(), kMissing);
    size_t at = 0;
    for (size_t i = 0; i < calls.size() && at < out.size(); ++i) {
      const size_t end = std::min(out.find('\n', at), out.size());
      std::vector<std::string> fields;
      for (size_t from = at, bar; (bar = out.find('|', from)) < end; from = bar + 1) {
        fields.push_back(out.substr(from, bar - from));
      }
      if (fields.size() == calls.size()) (*values)[i] = fields[i];
      at = end + 1;
    }
    return status;
  }
};
