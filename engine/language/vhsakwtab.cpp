// The statement table of the dispatcher: one row per statement keyword with the check that runs
// before the statement's grammar, the grammar's set-up and action (or the entry routine that runs
// the parse) and what follows the parse. A statement whose grammar is built hooks in by filling
// its row's setup and action; until then the row's null grammar makes the dispatcher refuse the
// statement with message 269.
//
// The checks issue their messages at the keyword and only while the reporting flag is on; their
// answers do not depend on it. Refusals: "ignored" (warning 226, answer 3), "conflict" (88,
// answer 3), a wrong place (the place's own message, answer 3).
#include <algorithm>
#include <iterator>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhsrctst.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/language/vhsaagg.h"
#include "engine/language/vhsacaf.h"
#include "engine/language/vhsacnd.h"
#include "engine/language/vhsacol.h"
#include "engine/language/vhsacon.h"
#include "engine/language/vhsacpy.h"
#include "engine/language/vhsacsw.h"
#include "engine/language/vhsactw.h"
#include "engine/language/vhsadb.h"
#include "engine/language/vhsadcx.h"
#include "engine/language/vhsadde.h"
#include "engine/language/vhsadim.h"
#include "engine/language/vhsadoc.h"
#include "engine/language/vhsadrl.h"
#include "engine/language/vhsadvp.h"
#include "engine/language/vhsaext.h"
#include "engine/language/vhsafld.h"
#include "engine/language/vhsagrp.h"
#include "engine/language/vhsahdn.h"
#include "engine/language/vhsahry.h"
#include "engine/language/vhsaibf.h"
#include "engine/language/vhsainf.h"
#include "engine/language/vhsaipc.h"
#include "engine/language/vhsakey.h"
#include "engine/language/vhsajnk.h"
#include "engine/language/vhsakw.h"
#include "engine/language/vhsalog.h"
#include "engine/language/vhsaobf.h"
#include "engine/language/vhsaomt.h"
#include "engine/language/vhsaopc.h"
#include "engine/language/vhsaopf.h"
#include "engine/language/vhsaopt.h"
#include "engine/language/vhsardc.h"
#include "engine/language/vhsaprt.h"
#include "engine/language/vhsaref.h"
#include "engine/language/vhsasel.h"
#include "engine/language/vhsaspi.h"
#include "engine/language/vhsaseq.h"
#include "engine/language/vhsatrl.h"
#include "engine/language/vhsaxml.h"
#include "engine/language/vhtaskparse.h"
#include "engine/records/vhvmix.h"

namespace {

using K = const StatementKeyword&;

// Takes the start of the keyword, not its end or its operands, so a location kept by a check
// points at the statement word itself.
TextPosition place(K k) { return {k.location->startLine, k.location->startColumn}; }

// The answer is 3 whether or not the message was issued, so turning reports off silences a refusal
// without letting the statement through. Checks can therefore return this call directly.
int refuse(K k, int number, int severity) {
  if (k.report != 0) vhperr(number, severity, k.location, 0);
  return kStatementRejected;
}
int ignored(K k) { return refuse(k, 226, 2); }
int conflict(K k) { return refuse(k, 88, 32); }

// ---- Task type --------------------------------------------------------------------------------

int checkCopy(K k) {
  // Task types exclude each other through taskType: 0 is still open, /MERGE claims 2, /COPY 3, the
  // join statements 4 and /GROUPBY 5. A statement may claim the type if it is 0 or already its
  // own. After /MERGE has stored 2, /COPY gets message 88 and the 2 stays.
  TaskDefinition* task = k.task;
  if (task->taskType != 0 && task->taskType != 3) {
    // The task stays what it is and the parse goes on with the next token.
    conflict(k);
    // Drops the 3 that conflict answers and gives 2 instead, unlike the other type checks, so the
    // operands are not skipped in silence.
    return kStatementParsed;
  }
  // Set before the repetition test, which changes nothing for a repeat, since the type can be just
  // 0 or 3 at this point.
  task->taskType = 3;
  // The type alone cannot tell a repetition, because 3 passes the test above; copyOrder is what
  // marks an earlier /COPY as done.
  if (task->copyOrder == 1) return ignored(k);
  task->copyLocation = place(k);
  return kStatementRunGrammar;
}

// A second /MERGE passes, because type 2 is accepted as well as 0; no location is kept for it.
int checkMerge(K k) {
  if (k.task->taskType != 0 && k.task->taskType != 2) return conflict(k);
  k.task->taskType = 2;
  return kStatementRunGrammar;
}

int checkJoin(K k) {
  TaskDefinition* task = k.task;
  // Type 4 is let through because /JOINKEYS may have come first and claimed it. What marks an
  // earlier /JOIN is the joinSpec record, so a second /JOIN conflicts although the type fits.
  if ((task->taskType != 0 && task->taskType != 4) || task->joinSpec != nullptr) return conflict(k);
  task->taskType = 4;
  // The record has to exist before the next line writes the location into it, and from here on its
  // presence makes a further /JOIN conflict.
  vh_new_join_spec(&task->joinSpec);
  task->joinSpec->location = place(k);
  return kStatementRunGrammar;
}

// /JOINKEYS needs a source given since the last join side.
int checkJoinKeys(K k) {
  TaskDefinition* task = k.task;
  if (task->taskType != 0 && task->taskType != 4) return conflict(k);
  // Compares the ends of two lists to see whether a source was added. If the last join side ends
  // with source A and the task's input list also ends with A, nothing is new and 864 follows. Once
  // source B is appended, the task's tail is B, the tails differ and the statement passes. An
  // empty input list is refused before the tails are compared.
  if (task->inputList.head == nullptr ||
      (task->joinSidesTail != nullptr && task->joinSidesTail->inputs.tail == task->inputList.tail)) {
    return refuse(k, 864, 32);
  }
  // Claimed after both tests, so a /JOINKEYS refused for want of a source leaves the task type as
  // it was.
  task->taskType = 4;
  return kStatementRunGrammar;
}

// The keyword's location is stored after the parse because the side it belongs to is made during
// the parse and found at the tail of the list. The null test covers a parse that left no side at
// all.
void afterJoinKeys(K k) {
  if (k.task->joinSidesTail != nullptr) k.task->joinSidesTail->location = place(k);
}

// An output or a task-level group puts the aggregate statements in the wrong place.
bool pastTheTaskLevel(const TaskDefinition* task) {
  return task->outputList.head != nullptr || task->taskSelections != nullptr;
}

int checkGroupBy(K k) {
  // The place is tested before the type, so a misplaced /GROUPBY gets 2283 even when the task type
  // would conflict too.
  if (pastTheTaskLevel(k.task)) return refuse(k, 2283, 32);
  // Stricter than the checks for merge and join: the type must still be 0, so a second /GROUPBY
  // finds its own 5 and conflicts.
  if (k.task->taskType != 0) return conflict(k);
  k.task->taskType = 5;
  return kStatementRunGrammar;
}

// Leaves taskType alone, so /SUMMARIZE can be combined with a task type already chosen, /GROUPBY
// included. A repetition is recognised by the field list being there, not by the location, which
// is stored before the operands are parsed.
int checkSummarize(K k) {
  if (pastTheTaskLevel(k.task)) return refuse(k, 439, 32);
  if (k.task->summarizedFields != nullptr) return conflict(k);
  k.task->summarizedFieldsLocation = place(k);
  return kStatementRunGrammar;
}

// ---- Once-only values: a repetition is ignored ------------------------------------------------

int checkCenturyWindow(K k) { return k.task->centuryWindowGiven != 0 ? ignored(k) : 0; }

// The flag tested here is separate from the location, so storing the location before the grammar
// runs does not make the statement count as given.
int checkCheckSequence(K k) {
  if (k.task->checkSequence != 0) return ignored(k);
  k.task->checkSequenceLocation = place(k);
  return kStatementRunGrammar;
}

// A count kept with the location of its statement.
int checkCount(K k, double count, TextPosition* location) {
  // Zero stands for "not given". The count comes in by value and the location by pointer, because
  // this check writes the location and leaves the count to the statement's own action.
  if (count != 0) return ignored(k);
  *location = place(k);
  return kStatementRunGrammar;
}
// Each of these four statements hands over its own count and location, so /COLLECT and /STOPAFTER,
// for example, can both be given without one making the other a repetition.
int checkCollect(K k) { return checkCount(k, k.task->collectCount, &k.task->collectLocation); }
int checkIgnore(K k) { return checkCount(k, k.task->ignoreRecordCount, &k.task->ignoreLocation); }
int checkSkipRecord(K k) {
  return checkCount(k, k.task->skipRecordCount, &k.task->skipRecordLocation);
}
int checkStopAfter(K k) {
  return checkCount(k, k.task->stopAfterCount, &k.task->stopAfterLocation);
}

// /DATASIZE sets the current join side's input set; without join sides the first source's data
// size once a source is given, else the whole task's.
int checkDataSize(K k) {
  TaskDefinition* task = k.task;
  // Three places can hold the size, and this picks the one to test. With a current join side it is
  // that side's input set; with no side but a source, the first source; with neither, the task's
  // input list. So a /DATASIZE before the first source and another after it are tested against
  // different fields, and the first does not make the second a repetition.
  if (task->currentJoinSide == nullptr && task->inputList.head != nullptr) {
    // No location is stored in this case; the two input-set cases below do keep one.
    return task->inputList.head->dataSize != 0 ? ignored(k) : kStatementRunGrammar;
  }
  // The side's inputs and the task's inputList have the same type, so one test and one location
  // store serve both.
  InputList* inputs = task->currentJoinSide != nullptr ? &task->currentJoinSide->inputs
                                                       : &task->inputList;
  if (inputs->dataSize != 0) return ignored(k);
  inputs->dataSizeLocation = place(k);
  return kStatementRunGrammar;
}

int checkMemory(K k) { return k.task->memoryLimit != 0 ? ignored(k) : 0; }
// Here and in the warnings check -1 means "not given", which leaves 0 as a value that counts as
// given. The memory limit uses 0 for that instead.
int checkOutRecordCount(K k) { return k.task->outputRecordCount != -1 ? ignored(k) : 0; }
int checkWarnings(K k) { return k.task->warningLimit != -1 ? ignored(k) : 0; }
// /PADBYTE stands for both /PADKEY and /PADRECORD, so any of the three marks makes it a
// repetition. The two narrower statements look at their own mark and at that of /PADBYTE. With
// padKeyGiven set, /PADRECORD still passes, but /PADBYTE is ignored with 226.
int checkPadByte(K k) {
  const TaskDefinition* t = k.task;
  return t->padByteGiven != 0 || t->padKeyGiven != 0 || t->recordPadGiven != 0 ? ignored(k) : 0;
}
int checkPadKey(K k) {
  return k.task->padByteGiven != 0 || k.task->padKeyGiven != 0 ? ignored(k) : 0;
}
int checkPadRecord(K k) {
  return k.task->padByteGiven != 0 || k.task->recordPadGiven != 0 ? ignored(k) : 0;
}

// ---- Once-only settings: a repetition conflicts -----------------------------------------------

int checkCompressWorkFiles(K k) { return k.task->compressWorkFiles != 0 ? conflict(k) : 0; }
int checkRuntimeVariables(K k) { return k.task->runtimeVariables != 0 ? conflict(k) : 0; }

// The record doubles as the mark that the statement was given. It is made here, ahead of the
// grammar, so that the keyword's location has somewhere to go.
int checkDocumentation(K k) {
  if (k.task->documentation != nullptr) return conflict(k);
  vh_new_documentation_record(&k.task->documentation);
  k.task->documentation->documentationLocation = place(k);
  return kStatementRunGrammar;
}

// ---- Sources and targets ----------------------------------------------------------------------

// A file or database source or target passes the mix test unless the caller supplies or fetches
// the records (vhvmixip, vhvmixop): decided from the types gathered from the entry the parse
// looked at last, so the test does not walk the whole list for every statement. Every other
// case, and every refusal with its message, is the full test's.
bool fileMixPasses(const TaskDefinition* task, int kind, bool source) {
  // False means "not decided here", not "refused": the callers then run the full test, which has
  // the last word and issues the message. Buffer and caller-supplied kinds leave at this point.
  if (kind != kKindFile && kind != kKindDatabase) return false;
  // The gathered types live in the invocation context, one set for sources and one for targets, so
  // they carry over from statement to statement.
  StatementListEnds& ends = vhctx()->statementListEnds;
  if (source) {
    // The quick test looks at the task's input list as a whole, which does not fit a join, where
    // the sources are divided among the sides. Such a task goes to the full test.
    if (task->taskType == 4 || task->currentJoinSide != nullptr) return false;  // side segments
    return vh_source_mix_passes(kind, vh_source_types_kept(&task->inputList, &ends.sources)) != 0;
  }
  return vh_target_mix_passes(kind, vh_target_types_kept(&task->outputList, &ends.targets)) != 0;
}

int sourceTest(K k, int kind) {
  if (fileMixPasses(k.task, kind, true)) return kStatementRunGrammar;
  // The two conventions are opposite: the mix test answers non-zero for a pass, while a check
  // answers 0 to let the grammar run. The report flag is handed on because the test issues its own
  // message, so refuse is not used here.
  return vhsource_test(kind, k.task, k.report, k.location) != 0 ? kStatementRunGrammar
                                                                : kStatementRejected;
}
// Mirrors sourceTest on the output list; the join exception in the quick test does not apply to
// targets.
int targetTest(K k, int kind) {
  if (fileMixPasses(k.task, kind, false)) return kStatementRunGrammar;
  return vhtarget_test(kind, k.task, k.report, k.location) != 0 ? kStatementRunGrammar
                                                                : kStatementRejected;
}
int checkFileSource(K k) { return sourceTest(k, kKindFile); }
// Buffers go under kKindOther, which the quick test does not decide, so each /INBUFFER takes the
// full test; /OUTBUFFER does the same on the target side.
int checkBufferSource(K k) { return sourceTest(k, kKindOther); }
int checkCallerSource(K k) { return sourceTest(k, kKindCaller); }
// Also the check of /SAPINPUT, which is thereby held to the same mixing rules as /DBINPUT.
int checkDatabaseSource(K k) { return sourceTest(k, kKindDatabase); }
int checkFileTarget(K k) { return targetTest(k, kKindFile); }
int checkBufferTarget(K k) { return targetTest(k, kKindOther); }
int checkCallerTarget(K k) { return targetTest(k, kKindCaller); }
int checkDatabaseTarget(K k) { return targetTest(k, kKindDatabase); }

// The source has no entry until the grammar has run, so the keyword's location is filled in
// afterwards, on the last entry. An empty list is left alone.
void afterInBuffer(K k) {
  if (k.task->inputList.tail != nullptr) k.task->inputList.tail->location = place(k);
}
void afterOutBuffer(K k) {
  if (k.task->outputList.tail != nullptr) k.task->outputList.tail->location = place(k);
}

// ---- Groups, keys and reformats ---------------------------------------------------------------

constexpr int32_t kOmittedGroup = 2;

// A group may not follow the catch-all group (a group without a condition).
int checkGroup(K k) {
  const TaskDefinition* task = k.task;
  bool catchAll = false;
  // Once an output exists, its own last group decides and the task-level groups are no longer
  // looked at. An output without a group cannot have a catch-all, so a group is allowed there even
  // if the task-level groups ended with one.
  if (const OutputEntry* output = task->outputList.tail; output != nullptr) {
    // A null condition marks the catch-all. After a group without a condition on this output, a
    // further /INCLUDE or /OMIT gets 112; when a new output with no group becomes the tail, groups
    // are accepted again.
    catchAll = output->lastSelection != nullptr && output->lastSelection->condition == nullptr;
  } else if (task->taskSelectionsTail != nullptr) {
    catchAll = task->taskSelectionsTail->condition == nullptr;
  }
  return catchAll ? refuse(k, 112, 32) : kStatementRunGrammar;
}

int checkKeys(K k) {
  TaskDefinition* task = k.task;
  // Keys belong to the last task-level group if there is one, else to the task. Each group can
  // therefore have its own /KEYS, and a repetition is judged within that one owner.
  if (OutputSelection* group = task->taskSelectionsTail; group != nullptr) {
    if (group->keys != nullptr) return conflict(k);
    // An omitted group takes no keys. This comes after the repetition test, so a group that
    // already has keys reports 88 rather than 268.
    if (group->action == kOmittedGroup) return refuse(k, 268, 32);
    group->keysLocation = place(k);
    return kStatementRunGrammar;
  }
  // Reached without a task-level group, where a second /KEYS conflicts with the task's own keys.
  if (task->keys != nullptr) return conflict(k);
  task->keysLocation = place(k);
  return kStatementRunGrammar;
}

int checkReformat(K k) {
  const TaskDefinition* task = k.task;
  // Finds the owner of the reformat from the innermost level outwards: the last group of the last
  // output, that output itself, the last task-level group, then the task. As soon as there is an
  // output, the task levels are out of reach, so a task-wide /REFORMAT does not block one given
  // after an output.
  if (const OutputEntry* output = task->outputList.tail; output != nullptr) {
    // Tested before the groups, so a database target refuses /REFORMAT with 1258 whether or not it
    // has a group.
    if (vhgtotyp(output) == kKindDatabase) return refuse(k, 1258, 32);
    if (const SelectionItem* group = output->lastSelection; group != nullptr) {
      // Same order as for the keys: an existing reformat gives 88 before an omitted group gives
      // 268. The output's own reformat is not consulted when it has a group, so both can exist
      // side by side.
      if (group->reformatItems != nullptr) return conflict(k);
      if (group->action == kOmittedGroup) return refuse(k, 268, 32);
    } else if (output->reformat != nullptr) {
      return conflict(k);
    }
    return kStatementRunGrammar;
  }
  if (const OutputSelection* group = task->taskSelectionsTail; group != nullptr) {
    if (group->reformat != nullptr) return conflict(k);
    if (group->action == kOmittedGroup) return refuse(k, 268, 32);
    return kStatementRunGrammar;
  }
  // The outermost case: neither an output nor a task-level group has been given, so the reformat
  // is the task's own and may be given once.
  return task->reformat != nullptr ? conflict(k) : kStatementRunGrammar;
}

// ---- Statements that take effect at once (no operands) ----------------------------------------

int setFlag(int32_t* flag) {
  *flag = 1;
  // Answering 2 rather than 0 keeps the dispatcher from looking for a grammar, which the rows of
  // these statements do not have.
  return kStatementParsed;
}

int doDebug(K k) {
  int runMode = 0;
  vhctx_get_run_mode(&runMode);
  // Debugging can be switched on from two run modes. In any other mode the statement has no effect
  // beyond warning 222, and the parse goes on as if it had been accepted.
  if (runMode != kRunModeDebug && runMode != kRunModeProgram) {
    if (k.report != 0) vhperr(222, 2, k.location, 0);
    return kStatementParsed;
  }
  // The mark in the task and the run mode of the invocation are changed together; a refused /DEBUG
  // has returned before either is touched.
  k.task->debugFlag = 1;
  vhctx_set_run_mode(kRunModeDebug, 2);
  vh_set_interactive_run_mode();
  return kStatementParsed;
}

int doEnd(K k) {
  // Fills the same field that the dispatcher sets when it reduces the whole text, so later code
  // finds the end of the task in one place however it ended. Here it is the position of the /END
  // keyword.
  k.task->endOfText = place(k);
  // The stop answer ends the task parse, so what follows /END is not dispatched as statements.
  return kActionStop;
}

int doHideInputs(K k) {
  // The flag is its own repetition mark: the first statement sets it to 1 and answers 2, a second
  // one finds it set, gets warning 226 and answers 3.
  return k.task->inputList.hideFromSetSource != 0 ? ignored(k)
                                                   : setFlag(&k.task->inputList.hideFromSetSource);
}
int doHideOutputs(K k) {
  return k.task->outputList.hideFromSetTarget != 0
             ? ignored(k)
             : setFlag(&k.task->outputList.hideFromSetTarget);
}
// The plain flags from here to /STATISTICS have no repetition test; giving one twice stores the
// same 1 again without a message.
int doNoExecute(K k) { return setFlag(&k.task->noExecute); }
int doNoInterrupt(K k) { return setFlag(&k.task->noInterrupt); }
int doNoNullCharacters(K k) { return setFlag(&k.task->noNullCharacters); }
// Accepted without any effect, so a task text that contains it still parses.
int doNoProductId(K) { return kStatementParsed; }
int doNoPrompt(K k) { return setFlag(&k.task->noPrompt); }
int doNotSortedOutput(K k) { return setFlag(&k.task->notSortedOutput); }
int doSkipBlank(K k) { return setFlag(&k.task->skipBlank); }
int doStatistics(K k) { return setFlag(&k.task->statisticsSetting); }

int doSilent(K k) {
  // Two settings go together: one is kept in the task, the other is handed to the message control,
  // outside the task definition.
  k.task->statusSetting = 1;
  vhmsgctl_set_statistics_wanted(0);
  return kStatementParsed;
}

int doStable(K k) {
  // A setting of 2 rules /STABLE out, while 0 and 1 do not. A repeated /STABLE is therefore
  // accepted in silence and moves the kept location to the later keyword.
  if (k.task->stableSetting == 2) return conflict(k);
  k.task->stableSetting = 1;
  k.task->stableLocation = place(k);
  return kStatementParsed;
}

// The parameter is unnamed because nothing of the task or the keyword is used; the setting is made
// outside the task definition.
int doUnixSortCompatible(K) {
  vh_set_unix_sort_compatible();
  return kStatementParsed;
}

// ---- The table --------------------------------------------------------------------------------

// Rows in token order; a row's grammar is null while the statement's grammar is not built.
const StatementRow kStatements[] = {
    {266, "/AGGREGATE", nullptr, vhgrammar_aggregate_init, vhsaagg, nullptr, nullptr},
    {267, "/COLLATINGSEQUENCE", nullptr, vhgrammar_collatingsequence_init, vhsaseq, nullptr, nullptr},
    {269, "/DERIVEDFIELD", nullptr, vhgrammar_derived_and_converted_fields_init, vhsacaf, nullptr, nullptr},
    {270, "/CENTURYWINDOWSTART", checkCenturyWindow, vhgrammar_centurywindowstart_init, vhsactw,
     nullptr, nullptr},
    {271, "/CHECKSEQUENCE", checkCheckSequence, vhgrammar_checksequence_init, vhsacks, nullptr,
     nullptr},
    {272, "/COLLECT", checkCollect, vhgrammar_collect_init, vhsacol, nullptr, nullptr},
    {273, "/COLUMNS", nullptr, nullptr, nullptr, vhparse_columns, nullptr},
    {274, "/COMPRESSWORKFILES", checkCompressWorkFiles, vhgrammar_compressworkfiles_init, vhsacsw,
     nullptr, nullptr},
    {275, "/CONDITION", nullptr, vhgrammar_condition_init, vhsacnd, nullptr, nullptr},
    // The /DERIVEDFIELD grammar; the separator texts of the field are normalised after it.
    {276, "/CONVERTEDFIELD", nullptr, vhgrammar_derived_and_converted_fields_init, vhsacaf, nullptr, nullptr},
    {277, "/COPY", checkCopy, vhgrammar_copy_init, vhsacpy, nullptr, nullptr},
    {278, "/DATADICTIONARY", nullptr, vhgrammar_datadictionary_init, vhsadde, nullptr, nullptr},
    {279, "/DATASIZE", checkDataSize, vhgrammar_datasize_init, vhsafsz, nullptr, nullptr},
    {280, "/DBCOLUMNSEXTRACT", nullptr, vhgrammar_dbcolumnsextract_init, vhsadcx, nullptr,
     nullptr},
    {281, "/DBCONNECTION", nullptr, vhgrammar_dbconnection_init, vhsadbc, nullptr, nullptr},
    {282, "/DBOUTPUT", checkDatabaseTarget, vhgrammar_dboutput_init, vhsadbo, nullptr, nullptr},
    {283, "/DBINPUT", checkDatabaseSource, vhgrammar_dbinput_init, vhsadbi, nullptr, nullptr},
    {284, "/DEBUG", doDebug, nullptr, nullptr, nullptr, nullptr},
    {287, "/DELIMITEDRECORDLAYOUT", nullptr, vhgrammar_delimitedrecordlayout_init, vhsadrl, nullptr, nullptr},
    {288, "/DEVELOPEDON", nullptr, vhgrammar_developedon_init, vhsadvp, nullptr, nullptr},
    {289, "/DIMENSIONSET", nullptr, vhgrammar_dimensionset_init, vhsadim, nullptr, nullptr},
    {292, "/DOCUMENTATION", checkDocumentation, vhgrammar_documentation_init, vhsadoc, nullptr,
     nullptr},
    {293, "/DYNAMICLAYOUT", nullptr, vhgrammar_dynamiclayout_init, vhsatrl, nullptr, nullptr},
    {295, "/END", doEnd, nullptr, nullptr, nullptr, nullptr},
    {296, "/EXTRACTAS", nullptr, vhgrammar_extractas_init, vhsaext, nullptr, nullptr},
    // /F, /FI and /FIELDS share one grammar.
    {297, "/F", nullptr, vhgrammar_fields_init, vhsafld, nullptr, nullptr},
    {298, "/FI", nullptr, vhgrammar_fields_init, vhsafld, nullptr, nullptr},
    {299, "/FIELDS", nullptr, vhgrammar_fields_init, vhsafld, nullptr, nullptr},
    {300, "/FILE", nullptr, vhgrammar_file_init, vhsafil, nullptr, nullptr},
    {301, "/GROUPBY", checkGroupBy, vhgrammar_groupby_init, vhsagrp, nullptr, nullptr},
    {302, "/HEADER", nullptr, vhgrammar_header_init, vhsahdn, nullptr, nullptr},
    {303, "/HIDEINFILESFROMSETSOURCE", doHideInputs, nullptr, nullptr, nullptr, nullptr},
    {304, "/HIDEOUTFILESFROMSETTARGET", doHideOutputs, nullptr, nullptr, nullptr, nullptr},
    {305, "/HIERARCHY", nullptr, vhgrammar_hierarchy_init, vhsahry, nullptr, nullptr},
    {306, "/IGNORE", checkIgnore, vhgrammar_ignore_init, vhsaign, nullptr, nullptr},
    {307, "/INBUFFER", checkBufferSource, vhgrammar_inbuffer_init, vhsaibf, nullptr, afterInBuffer},
    {308, "/INCLUDE", checkGroup, vhgrammar_include_init, vhsainc, nullptr, nullptr},
    {309, "/INFILE", checkFileSource, vhgrammar_infile_init, vhsainf, nullptr, nullptr},
    {310, "/INPROCEDURE", checkCallerSource, vhgrammar_inprocedure_init, vhsaipc, nullptr,
     nullptr},
    {312, "/JOIN", checkJoin, vhgrammar_join_init, vhsajno, nullptr, nullptr},
    {313, "/JOINKEYS", checkJoinKeys, vhgrammar_joinkeys_init, vhsajnk, nullptr,
     afterJoinKeys},
    {314, "/KEYS", checkKeys, vhgrammar_keys_init, vhsakey, nullptr, nullptr},
    {315, "/LOGOPTIONS", nullptr, vhgrammar_logoptions_init, vhsalog, nullptr, nullptr},
    {316, "/MEMORY", checkMemory, vhgrammar_memory_init, vhsamsz, nullptr, nullptr},
    {317, "/MERGE", checkMerge, vhgrammar_merge_init, vhsamrg, nullptr, nullptr},
    {318, "/NOEXECUTE", doNoExecute, nullptr, nullptr, nullptr, nullptr},
    {319, "/NOINTERRUPT", doNoInterrupt, nullptr, nullptr, nullptr, nullptr},
    {320, "/NONULLCHARACTERS", doNoNullCharacters, nullptr, nullptr, nullptr, nullptr},
    {321, "/NOPRODUCTID", doNoProductId, nullptr, nullptr, nullptr, nullptr},
    {322, "/NOPROMPT", doNoPrompt, nullptr, nullptr, nullptr, nullptr},
    {323, "/NOTSORTEDOUTPUT", doNotSortedOutput, nullptr, nullptr, nullptr, nullptr},
    {324, "/NULLIF", nullptr, vhgrammar_nullif_init, vhsanlf, nullptr, nullptr},
    {325, "/OMIT", checkGroup, vhgrammar_omit_init, vhsaomt, nullptr, nullptr},
    {326, "/OUTBUFFER", checkBufferTarget, vhgrammar_outbuffer_init, vhsaobf, nullptr,
     afterOutBuffer},
    {327, "/OUTFILE", checkFileTarget, vhgrammar_outfile_init, vhsaopf, nullptr, nullptr},
    {328, "/OUTPROCEDURE", checkCallerTarget, vhgrammar_outprocedure_init, vhsaopc, nullptr,
     nullptr},
    {329, "/OUTRECORDCOUNT", checkOutRecordCount, vhgrammar_outrecordcount_init, vhsanor, nullptr, nullptr},
    {330, "/PADBYTE", checkPadByte, vhgrammar_padbyte_init, vhsaapb, nullptr, nullptr},
    {331, "/PADKEY", checkPadKey, vhgrammar_padkey_init, vhsakpb, nullptr, nullptr},
    {332, "/PADRECORD", checkPadRecord, vhgrammar_padrecord_init, vhsarpb, nullptr, nullptr},
    {333, "/PAGEFOOTER", nullptr, nullptr, nullptr, vhparse_page_footer, nullptr},
    {334, "/PAGEHEADER", nullptr, nullptr, nullptr, vhparse_page_header, nullptr},
    {335, "/PARTITION", nullptr, vhgrammar_partition_init, vhsaprt, nullptr, nullptr},
    {337, "/RECORDLAYOUT", nullptr, vhgrammar_recordlayout_init, vhsardc, nullptr, nullptr},
    {338, "/REFORMAT", checkReformat, vhgrammar_reformat_init, vhsaref, nullptr, nullptr},
    {339, "/REPORT", nullptr, nullptr, nullptr, vhparse_report, nullptr},
    {341, "/SAPCONNECTION", nullptr, vhgrammar_sapconnection_init, vhsaspc, nullptr, nullptr},
    {342, "/SAPINPUT", checkDatabaseSource, vhgrammar_sapinput_init, vhsaspi, nullptr, nullptr},
    {344, "/SECTIONFOOTER", nullptr, nullptr, nullptr, vhparse_section_footer, nullptr},
    {345, "/SECTION", nullptr, nullptr, nullptr, vhparse_section, nullptr},
    {346, "/SECTIONHEADER", nullptr, nullptr, nullptr, vhparse_section_header, nullptr},
    {347, "/SERVERCONNECTION", nullptr, vhgrammar_serverconnection_init, vhsasvc, nullptr, nullptr},
    {348, "/SILENT", doSilent, nullptr, nullptr, nullptr, nullptr},
    {349, "/SKIPBLANK", doSkipBlank, nullptr, nullptr, nullptr, nullptr},
    {350, "/SKIPRECORD", checkSkipRecord, vhgrammar_skiprecord_init, vhsaasr, nullptr, nullptr},
    {351, "/STABLE", doStable, nullptr, nullptr, nullptr, nullptr},
    {352, "/STATISTICS", doStatistics, nullptr, nullptr, nullptr, nullptr},
    {353, "/STOPAFTER", checkStopAfter, vhgrammar_stopafter_init, vhsaasa, nullptr, nullptr},
    {354, "/SUMMARIZE", checkSummarize, vhgrammar_summarize_init, vhsasum, nullptr, nullptr},
    {355, "/TITLE", nullptr, nullptr, nullptr, vhparse_title, nullptr},
    {356, "/TRAILER", nullptr, nullptr, nullptr, vhparse_trailer, nullptr},
    {357, "/UNIXSORTCOMPATIBLE", doUnixSortCompatible, nullptr, nullptr, nullptr, nullptr},
    {358, "/WARNINGS", checkWarnings, vhgrammar_warnings_init, vhsawar, nullptr, nullptr},
    {359, "/WORKSPACE", nullptr, vhgrammar_workspace_init, vhsawrk, nullptr, nullptr},
    {360, "/RUNTIMEVARIABLES", checkRuntimeVariables, vhgrammar_runtimevariables_init,
     vhsartv, nullptr, nullptr},
    {361, "/XMLEXTRACT", nullptr, vhgrammar_xmlextract_init, vhsaxml, nullptr, nullptr},
};

}  // namespace

// The binary search relies on the rows standing in rising token order with no token twice. A row
// added out of order could make its own statement or others impossible to find, and the dispatcher
// would then refuse them with 269.
const StatementRow* vhsakw_statement(int token) {
  const StatementRow* end = std::end(kStatements);
  const StatementRow* row = std::lower_bound(
      std::begin(kStatements), end, token,
      [](const StatementRow& r, int t) { return r.token < t; });
  // The search gives the first row whose token is not below the one sought, so the match has to be
  // confirmed. Token 268 has no row: the search stops at the row of 269, the tokens differ and the
  // answer is null. Token 362 runs past the last row, 361, and the end test keeps that position
  // from being read.
  return row != end && row->token == token ? row : nullptr;
}
