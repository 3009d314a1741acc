// The generated record layouts of a task's inputs, from their record format codes.
#include "engine/records/vhgenirl.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhinf.h"

namespace {

// Turns each input's record format code into a layout that says how its records are cut:
// organisation, header and length-field sizes, length limits and alignment. vhgenirl walks the
// task's input list and calls generatedLayoutOf for each entry, which sets defaults, overlays what
// the file's source part and definition give, and then lets the format code decide the rest. File
// names and terminators are pointers into those structures, not copies, so these must outlive the
// layouts.
GeneratedInputLayout* generatedLayoutOf(InputEntry* entry) {
  auto* layout = static_cast<GeneratedInputLayout*>(vhgtmef(sizeof(GeneratedInputLayout)));
  std::memset(layout, 0, sizeof(GeneratedInputLayout));
  layout->bufferIo = entry->bufferIo;
  layout->longest = entry->maxRecordLength > 0 ? entry->maxRecordLength : 32767;
  layout->shortest = entry->minRecordLength > 0 ? entry->minRecordLength : 0;
  layout->encoding = 8;
  layout->blocked = 1;
  layout->alignment = 1;
  const int type = vhgtityp(entry);
  FileSourcePart* part = type == 1 || type == 2 ? vhinf_get_file(entry) : nullptr;
  const auto* spec = type == 1 || type == 2
                         ? static_cast<const SourceSpecification*>(entry->sourcePart)
                         : nullptr;
  // Inputs of other types than 1 and 2 have no source specification here and are laid out as
  // variable records with alignment 1.
  uint32_t code = spec != nullptr ? spec->recordFormat : kFormatVariable;
  int32_t specified = spec != nullptr && spec->alignment > 0 ? spec->alignment : 1;
  const FileDefinition* definition = nullptr;
  if (part != nullptr) {
    // Encoding 9 counts as not given, so the default of 8 stays.
    if (part->encodingGiven != 0 && part->encoding != 9) layout->encoding = part->encoding;
    definition = static_cast<const FileDefinition*>(part->engineFile);
    if (definition != nullptr && definition->objectIo != nullptr) {
      // Object I/O overrides a specified alignment with 1 and leaves block size and prefix at 0;
      // the name then comes from the source part below.
      specified = 1;
    } else if (definition != nullptr) {
      layout->blockSize = definition->blockSize;
      layout->prefixLength = definition->positionPrefix != 0 ? 6 : 0;
      layout->fileName = definition->path;
      layout->fileNameLength = definition->pathLength;
    }
    if (layout->fileName == nullptr) {
      layout->fileName = part->name;
      layout->fileNameLength = part->nameLength;
    }
  }
  layout->recordFormat = static_cast<int32_t>(code);
  int32_t header = 0;
  switch (code) {
    case kFormatFixed:
    case kFormatMfFixed:
      layout->organisation = 1;
      layout->alignment = specified;
      break;
    // Unlike the other fixed formats, the specified alignment is ignored and stays 1.
    case kFormatMainframeFixed:
      layout->organisation = 1;
      break;
    case kFormatVariable:
      layout->organisation = 4;
      layout->lengthFieldSize = 2;
      layout->alignment = specified;
      break;
    case kFormatStream:
    case kFormatStreamTerminated:
    case kFormatNotGiven:
      layout->organisation = 2;
      // No length field is set for streams, so these 2 bytes are the whole header size.
      header = 2;
      layout->terminator = spec != nullptr ? spec->recordTerminator : nullptr;
      break;
    case kFormatMfVariable:
      layout->organisation = 4;
      layout->microFocus = 1;
      layout->lengthFieldSize =
          definition != nullptr && definition->recordHeaderSize == 4 ? 4 : 2;
      layout->alignment = specified;
      // The file header tells the record header size once the file can be looked at.
      layout->headerToRead = definition == nullptr || definition->descriptorRecord == nullptr ||
                                     definition->descriptorRecord->descriptor < 0
                                 ? 1
                                 : 0;
      break;
    case kFormatMainframeVariable:
      layout->organisation = 4;
      layout->lengthFieldSize = 4;
      header = 4;
      break;
    case kFormatFortranUnformatted:
      layout->organisation = 4;
      layout->lengthFieldSize = 4;
      // The length stands before and after the data; header 4 plus length field 4 gives a header
      // size of 8.
      layout->lengthWithTrailer = 1;
      header = 4;
      break;
    case kFormatMainframeUnblockedVariable:
      layout->organisation = 4;
      layout->lengthFieldSize = 2;
      // Header 2 and length field 2 make a header size of 4.
      layout->lengthAdjustment = 2;
      header = 2;
      break;
    case kFormatMfLineSequential:
    case kFormatMainframeVsam: vh_raise_not_built("not built: line-sequential and indexed inputs");
    default:
      vhinterr("VHGENIRL", 1);
  }
  // Must follow the switch, which sets both parts: a plain variable record gives 0 + 2 = 2, a
  // mainframe variable one 4 + 4 = 8.
  layout->headerSize = header + layout->lengthFieldSize;
  // Fixed records have one length, so a given minimum is overridden: limits of 20 and 80 become 80
  // and 80. Without a maximum the record length is 32767.
  if (layout->organisation == 1) layout->shortest = layout->longest;
  layout->recordLength = layout->organisation == 1 ? layout->longest : 0;
  return layout;
}

}  // namespace

// The array has exactly one pointer per input and no end mark, so callers must take the count from
// the same input list. An empty list is an internal error.
GeneratedInputLayout** vhgenirl(TaskDefinition* task) {
  int32_t count = 0;
  for (InputEntry* e = task->inputList.head; e != nullptr; e = e->next) ++count;
  if (count == 0) vhinterr("VHGENIRL", 2);
  auto** layouts = static_cast<GeneratedInputLayout**>(vhgtmef(8LL * count));
  int32_t i = 0;
  for (InputEntry* e = task->inputList.head; e != nullptr; e = e->next) {
    layouts[i++] = generatedLayoutOf(e);
  }
  return layouts;
}
