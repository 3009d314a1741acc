// The reader of COBOL copybooks as data dictionaries; see CobolCopybookMetadataAccessImp.h.
#include "engine/language/CobolCopybookMetadataAccessImp.h"

#include <cstring>

#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/vhcall.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhstates.h"
#include "engine/conversions/vhcvtyln.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhsacbl.h"

namespace {

// Parses a copybook inside a linked invocation. The read method packs its inputs into a
// ReadArguments on its own stack and passes it with a callback to vhcall_stream, so the callback
// must not keep that pointer. The callback prepares the linked task first, then parses, then marks
// the invocation defined.
constexpr int kMsgDictionaryUnreadable = 2160;
constexpr int32_t kStateDefined = 2;

struct ReadArguments {
  const CobolCopybookMetadataAccessImp* reader;
  const NameRecord* file;
  TextLineBuffer* lines;  // fetched already, or none
  int bomSetting;
};

// Runs in the linked invocation: its task takes the reader's dialect and reads the copybook.
void readInLinkedInvocation(StateRecord* state, void* argument) {
  const auto* a = static_cast<const ReadArguments*>(argument);
  a->reader->useCallerMessages();
  TaskDefinition* task = state->task;
  task->linkedTaskBomSetting = a->bomSetting;
  task->isLinkedTask = 1;
  // The dialect is put both into the task's settings and into currentCobolDialect, and this has to
  // happen before either parse below starts.
  task->cobolSettings.cobolDialect = a->reader->dialect;
  task->cobolSettings.cobolDialectOption = a->reader->dialectOption;
  currentCobolDialect = a->reader->dialect;
  // Lines fetched already take precedence, and the file is then not read by name. Otherwise any
  // status but 42 is reported with the file's name.
  if (a->lines != nullptr) {
    vhparse_cobol_copybook_lines(task, a->lines);
  } else if (vhparse_cobol_copybook(task, a->file) != 42) {
    vhperr(kMsgDictionaryUnreadable, 32, nullptr, 1, kInsertText, a->file->text, a->file->length);
  }
  state->state = kStateDefined;
}

}  // namespace

CobolCopybookMetadataAccessImp* CobolCopybookMetadataAccessImp::create(const NameRecord& file,
                                                                       int32_t dialect,
                                                                       int32_t dialectOption,
                                                                       int32_t reservedWord) {
  auto* made = new CobolCopybookMetadataAccessImp(file, dialect, dialectOption, reservedWord);
  // Without a current collector the reader is not registered, and the returned pointer is the
  // caller's to look after.
  ObjectCollector* collector = objectcollector_current();
  if (collector != nullptr) collector->add(made);
  return made;
}

int CobolCopybookMetadataAccessImp::read(void*, int, void*, int bomSetting) {
  // Must come before the linked call, because the callback starts by switching to the messages
  // taken here.
  takeCallerMessages();
  ReadArguments arguments{this, &file_, lines_, bomSetting};
  CallResult result{};
  int completed = 0;
  vhcall_stream(readInLinkedInvocation, &arguments, call_states::metadata_stream, &result,
                &linkedInvocation_, &completed);
  return result.status;
}
