// The choice of the load utility of one Teradata load: a fixed table of 32 rules keyed by the
// utility asked for (none, "fastload", "mload", "tpump"), the write disposition and the commit
// mode. A rule names the dictionary tests to run on the target table and the outcome with and
// without a problem found: FastLoad, MultiLoad or TPump (with or without the sequence column,
// with or without an informing message), or a refusal with its error. Informing messages go out
// as 2089 with the reasons associated; a refusal as its error with the other reasons associated.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

class MessageWriterInterface;
class StatusMessage;
class TeradataDatabaseConnection;

class TeradataValidation {
 public:
  struct Outcome {
    bool proceed = false;
    const char* utility = "";  // "fastload", "mload" or "tpump"
    bool sequenceColumn = false;
    int32_t messageNumber = 0;  // 0: none
  };

  // serverVersion 11 or lower changes the rule of no utility, update disposition with update
  // columns and commit at the end of the task.
  TeradataValidation(TeradataDatabaseConnection* connection, int32_t disposition,
                     const std::string& tableName, const std::string& utility,
                     int32_t commitMode, int32_t serverVersion, bool updateColumnsEmpty);
  TeradataValidation(const TeradataValidation&) = delete;
  TeradataValidation& operator=(const TeradataValidation&) = delete;
  ~TeradataValidation();

  // Runs the rule's tests and writes its messages; the outcome lives as long as the validation.
  // A commit mode other than 0 and 1 is refused with 2840.
  const Outcome& validate(MessageWriterInterface& writer);

 private:
  struct Rule {
    uint32_t tests;
    Outcome problem;
    Outcome clean;
  };

  void buildRules(int32_t serverVersion);
  uint32_t ruleKey() const;
  // True when the test found a problem; queues its messages.
  bool runTest(uint32_t bit);
  bool isPopulated();

  std::map<uint32_t, Rule> rules_;
  std::deque<std::unique_ptr<StatusMessage>> problems_;
  TeradataDatabaseConnection* connection_;  // not owned
  std::string tableName_;
  int32_t disposition_;
  bool updateColumnsEmpty_;
  std::string utility_;
  int32_t commitMode_;
  Outcome outcome_;
};
