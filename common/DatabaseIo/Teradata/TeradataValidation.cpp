// The load-utility rules of Teradata loads.
#include "common/DatabaseIo/Teradata/TeradataValidation.h"

#include "common/DatabaseIo/Teradata/TeradataDatabaseConnection.h"
#include "common/DatabaseIo/Teradata/TeradataTableOrganization.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Decides whether a load may run, and with which load utility, from the requested utility, the
// write disposition and the commit mode. The constructor fills a table of rules; validate forms a
// key from the three inputs, runs the tests its rule names and takes one of the rule's two
// outcomes, depending on whether a test found a problem. Tests queue their messages in problems_,
// which validate then attaches to a note when the load proceeds or to an error when it stops.
const char kTeradataValidationSource[] =
    "HalvornEngine/implementation/DatabaseIo/Teradata/TeradataValidation";

constexpr int kMsgNotOptimal = 2089;          // DOPRFNOP
constexpr int kMsgCommitIntervalRefused = 2840;  // DBMSNCOM
constexpr int kMsgPopulated = 3068;
constexpr int kMsgTriggers = 2120;            // TRIGGERS
constexpr int kMsgNoTriggerInformation = 2134;  // NOTRGINF
constexpr int kMsgIndexes = 2809;
constexpr int kMsgNoIndexInformation = 2803;
constexpr int kMsgUniqueIndexes = 3092;
constexpr int kMsgForeignKeys = 2805;
constexpr int kMsgNoForeignKeyInformation = 2806;
constexpr int kMsgNoUpdateColumns = 3063;     // COSPUP
constexpr int kMsgFastLoadUpdate = 3069;      // FUUU
constexpr int kMsgMultiLoadInsert = 3055;     // MUSI
constexpr int kMsgTPumpEndOfTask = 3085;      // CISE
constexpr int kMsgServerTooOld = 3076;        // VTST

// Utility, disposition and commit parts of a rule key.
constexpr uint32_t kNone = 0x10000, kFastLoad = 0x20000, kMultiLoad = 0x40000, kTPump = 0x80000;
// The three parts of a key use separate bits, so they can be combined by or. Utility mload, an
// update with columns and a commit at the end give 0x40000 | 0x400 | 0x4 = 0x40404.
constexpr uint32_t kAppend = 0x100, kInsert = 0x200, kUpdate = 0x400, kUpdateNoColumns = 0x800;
constexpr uint32_t kCommitEvery = 0x1, kCommitAtEnd = 0x4;

// Tests.
constexpr uint32_t kPopulatedSilent = 0x01, kPopulated = 0x02, kTriggers = 0x04, kIndexes = 0x08,
                   kUniqueIndexes = 0x10, kForeignKeys = 0x20;
// A set holds at most one of the two populated tests and one of the two index tests. kSetA, for
// example, is 0x01 | 0x04 | 0x08 | 0x20 = 0x2D.
constexpr uint32_t kSetA = kPopulatedSilent | kTriggers | kIndexes | kForeignKeys;
constexpr uint32_t kSetB = kTriggers | kIndexes | kForeignKeys;
constexpr uint32_t kSetC = kTriggers | kUniqueIndexes | kForeignKeys;
constexpr uint32_t kSetD = kPopulated | kTriggers | kIndexes | kForeignKeys;
constexpr uint32_t kSetE = kPopulated | kTriggers | kUniqueIndexes | kForeignKeys;

using Outcome = TeradataValidation::Outcome;
// Stops without a message number of its own, so validate needs a queued problem to report. It must
// not be the problem outcome of a rule with kPopulatedSilent, which can find a problem without
// queuing a message.
const Outcome kStop{false, "", false, 0};
Outcome stopWith(int32_t number) { return Outcome{false, "", false, number}; }
const Outcome kFast{true, "fastload", false, 0};
const Outcome kFastSeq{true, "fastload", true, 0};
const Outcome kMulti{true, "mload", false, 0};
const Outcome kTp{true, "tpump", false, 0};
}  // namespace

TeradataValidation::TeradataValidation(TeradataDatabaseConnection* connection,
                                       int32_t disposition, const std::string& tableName,
                                       const std::string& utility, int32_t commitMode,
                                       int32_t serverVersion, bool updateColumnsEmpty)
    : connection_(connection),
      tableName_(tableName),
      disposition_(disposition),
      updateColumnsEmpty_(updateColumnsEmpty),
      utility_(utility),
      commitMode_(commitMode) {
  buildRules(serverVersion);
}

TeradataValidation::~TeradataValidation() = default;

// A rule lists its tests, the outcome when one of them finds a problem and the outcome when none
// does. All 32 combinations of four utilities, four dispositions and two commit modes get an
// entry, because validate treats a missing one as an internal error; a further utility therefore
// needs eight. The server version matters only for an update with a commit at the end and no
// utility asked for.
void TeradataValidation::buildRules(int32_t serverVersion) {
  auto both = [this](uint32_t utility, uint32_t disposition, const Rule& rule) {
    rules_[utility | disposition | kCommitEvery] = rule;
    rules_[utility | disposition | kCommitAtEnd] = rule;
  };
  // No utility asked for.
  both(kNone, kAppend, Rule{kSetA, kFastSeq, kFast});
  both(kNone, kInsert, Rule{kSetB, kFastSeq, kFast});
  rules_[kNone | kUpdate | kCommitEvery] = Rule{kSetC, kStop, kMulti};
  // Up to version 11 both outcomes stop with the same message; the tests still run, and what they
  // find is attached to it.
  rules_[kNone | kUpdate | kCommitAtEnd] =
      serverVersion <= 11 ? Rule{kSetC, stopWith(kMsgServerTooOld), stopWith(kMsgServerTooOld)}
                          : Rule{kSetC, kStop, kFastSeq};
  // A rule without tests can never find a problem, so its last outcome always applies and the
  // kStop before it is not reached.
  both(kNone, kUpdateNoColumns, Rule{0, kStop, stopWith(kMsgNoUpdateColumns)});
  // FastLoad.
  both(kFastLoad, kAppend, Rule{kSetD, kStop, kFast});
  both(kFastLoad, kInsert, Rule{kSetB, kStop, kFast});
  both(kFastLoad, kUpdate, Rule{0, kStop, stopWith(kMsgFastLoadUpdate)});
  both(kFastLoad, kUpdateNoColumns, Rule{0, kStop, stopWith(kMsgFastLoadUpdate)});
  // MultiLoad.
  rules_[kMultiLoad | kAppend | kCommitEvery] = Rule{kSetC, kStop, kMulti};
  rules_[kMultiLoad | kAppend | kCommitAtEnd] = Rule{kSetE, kStop, kMulti};
  both(kMultiLoad, kInsert,
       Rule{kSetC, kStop, Outcome{true, "mload", false, kMsgMultiLoadInsert}});
  rules_[kMultiLoad | kUpdate | kCommitEvery] = Rule{kSetC, kStop, kMulti};
  rules_[kMultiLoad | kUpdate | kCommitAtEnd] = Rule{kSetE, kStop, kMulti};
  both(kMultiLoad, kUpdateNoColumns, Rule{0, kStop, stopWith(kMsgNoUpdateColumns)});
  // TPump.
  for (uint32_t disposition : {kAppend, kInsert, kUpdate}) {
    rules_[kTPump | disposition | kCommitEvery] = Rule{0, kStop, kTp};
    // TPump is refused for a commit at the end whatever the table looks like, so no dictionary
    // query is spent on it.
    rules_[kTPump | disposition | kCommitAtEnd] = Rule{0, kStop, stopWith(kMsgTPumpEndOfTask)};
  }
  both(kTPump, kUpdateNoColumns, Rule{0, kStop, stopWith(kMsgNoUpdateColumns)});
}

// The utility name is compared in upper case, so "FastLoad" and "fastload" give the same key.
// Other names, dispositions outside 1 to 3 and commit modes other than 0 and 1 are internal
// errors; validate turns the commit modes away before it calls this.
uint32_t TeradataValidation::ruleKey() const {
  const std::string utility = StringHelper::toUpperCase(utility_);
  uint32_t key = 0;
  if (utility.empty()) {
    key = kNone;
  } else if (utility == "FASTLOAD") {
    key = kFastLoad;
  } else if (utility == "MLOAD") {
    key = kMultiLoad;
  } else if (utility == "TPUMP") {
    key = kTPump;
  } else {
    reportInternalError(kTeradataValidationSource, 74);
  }
  switch (disposition_) {
    case 1: key |= kAppend; break;
    case 2: key |= kInsert; break;
    // Empty update columns matter for disposition 3 only; appends and inserts ignore the flag.
    case 3: key |= updateColumnsEmpty_ ? kUpdateNoColumns : kUpdate; break;
    default: reportInternalError(kTeradataValidationSource, 83);
  }
  switch (commitMode_) {
    case 0: key |= kCommitEvery; break;
    case 1: key |= kCommitAtEnd; break;
    default: reportInternalError(kTeradataValidationSource, 88);
  }
  return key;
}

// Answers false for a missing table name, a failed query and an answer that is not a number, so
// true means that rows were really counted.
bool TeradataValidation::isPopulated() {
  if (tableName_.empty()) return false;
  TeradataTableOrganization organization(connection_, tableName_);
  // The database part is used only if the caller gave one; otherwise the bare name leaves the
  // choice to the session's current database.
  const std::string name = organization.wasNameQualified()
                               ? organization.getSchemaName() + "." + organization.getTableName()
                               : organization.getTableName();
  std::vector<std::string> answer;
  try {
    connection_->queryTexts("select count(*) from " + name, answer, true);
  } catch (const ExceptionWithStatus&) {
    return false;  // an unknown count counts as an empty table
  }
  if (answer.size() != 1) reportInternalError(kTeradataValidationSource, 118);
  long rows = 0;
  // The count keeps all 64 bits: a table of 2^32 rows is populated.
  return StringHelper::parseLong(StringHelper::trimBlanks(answer[0]), rows, INT64_MIN,
                                 INT64_MAX) &&
         rows > 0;
}

// Answers true when the rule's problem outcome should apply. That includes a dictionary that could
// not be read: missing information is treated like a finding, not like an absent trigger or index.
// Except for kPopulatedSilent, each true result has queued at least one message.
bool TeradataValidation::runTest(uint32_t bit) {
  if (bit == kPopulatedSilent || bit == kPopulated) {
    const bool populated = isPopulated();
    if (populated && bit == kPopulated) {
      problems_.push_back(std::make_unique<StatusMessage>(kMsgPopulated, 2));
    }
    return populated;
  }
  // Created anew for each test, so the last failure read below belongs to this test alone.
  TeradataTableOrganization organization(connection_, tableName_);
  SilentMessageWriter silent;
  int32_t answer = 0;
  int found = 0;
  int unavailable = 0;
  switch (bit) {
    case kTriggers:
      answer = organization.checkTriggers(silent);
      found = kMsgTriggers;
      unavailable = kMsgNoTriggerInformation;
      break;
    case kIndexes:
      answer = organization.checkIndexes(silent);
      found = kMsgIndexes;
      unavailable = kMsgNoIndexInformation;
      break;
    case kUniqueIndexes:
      answer = organization.checkUniqueIndexes(silent);
      found = kMsgUniqueIndexes;
      unavailable = kMsgNoIndexInformation;
      break;
    case kForeignKeys:
      answer = organization.checkForeignKeys(silent);
      found = kMsgForeignKeys;
      unavailable = kMsgNoForeignKeyInformation;
      break;
    default:
      reportInternalError(kTeradataValidationSource, 160);
  }
  if (answer == TeradataTableOrganization::kAbsent) return false;
  if (answer == TeradataTableOrganization::kFound) {
    problems_.push_back(std::make_unique<StatusMessage>(found, 2));
    return true;
  }
  // Unknown, or an answer no check gives: the information is unavailable.
  problems_.push_back(std::make_unique<StatusMessage>(unavailable, 2));
  if (organization.getLastFailure() != nullptr) {
    // Copied, because the organization and its failure end with this call.
    problems_.push_back(std::make_unique<StatusMessage>(*organization.getLastFailure()));
  }
  return true;
}

const Outcome& TeradataValidation::validate(MessageWriterInterface& writer) {
  // Has to precede ruleKey, where such a mode would end as an internal error instead of a message
  // to the user.
  if (commitMode_ != 0 && commitMode_ != 1) {
    // An interval of records cannot be given to a load utility: refused, not a broken program.
    writer.writeMessage(StatusMessage(kMsgCommitIntervalRefused, "TERADATA", 2));
    outcome_ = kStop;
    return outcome_;
  }
  const auto rule = rules_.find(ruleKey());
  if (rule == rules_.end()) reportInternalError(kTeradataValidationSource, 183);
  bool problem = false;
  // Every test of the rule runs, even after a problem, so the user sees all of them at once. The
  // order of this list is the order of the queue and thus decides which problem leads the error
  // below.
  for (uint32_t bit : {kPopulatedSilent, kPopulated, kTriggers, kIndexes, kUniqueIndexes,
                       kForeignKeys}) {
    if ((rule->second.tests & bit) != 0 && runTest(bit)) problem = true;
  }
  outcome_ = problem ? rule->second.problem : rule->second.clean;
  if (outcome_.proceed) {
    StatusMessage note(kMsgNotOptimal, connection_->getDatabaseName(), tableName_, 0);
    note.setDisposition(1);
    if (outcome_.messageNumber != 0) {
      note.addAssociatedMessage(new StatusMessage(outcome_.messageNumber, 2));
    }
    for (auto& queued : problems_) note.addAssociatedMessage(queued.release());
    problems_.clear();
    // Nothing is written when nothing is attached. An append without a utility to a populated
    // table that passes the other tests switches to kFastSeq silently, while an mload insert
    // always writes the note, as its outcome carries a message number.
    if (!note.getAssociatedMessages().empty()) writer.writeMessage(note);
    return outcome_;
  }
  std::unique_ptr<StatusMessage> error;
  if (outcome_.messageNumber != 0) {
    error = std::make_unique<StatusMessage>(outcome_.messageNumber, 2);
  } else {
    if (problems_.empty()) reportInternalError(kTeradataValidationSource, 206);
    // The first queued problem becomes the error itself and leaves the queue, so that the loop
    // below does not attach it to itself.
    error = std::move(problems_.front());
    problems_.pop_front();
    error->setSeverity(2);
  }
  for (auto& queued : problems_) error->addAssociatedMessage(queued.release());
  // The released entries are null by now; clearing them keeps a further call of validate from
  // attaching them.
  problems_.clear();
  writer.writeMessage(*error);
  return outcome_;
}
