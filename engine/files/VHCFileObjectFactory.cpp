// The factory of engine file objects; see VHCFileObjectFactory.h.
#include "engine/files/VHCFileObjectFactory.h"

#include <cstring>
#include <memory>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/files/VHCRecordStream.h"
#include "engine/files/VHCTapeFile.h"

namespace {

// Builds the object through which the engine reads or writes one file. vhcrfobj() runs
// vhcfileobjectfactory() inside a guard, and that goes on to source() or target(). Tape sources
// come back opened and positioned, and a labelled one also fills in missing settings from its
// labels. Targets are built from the bottom up, first the file, then the record streams on top of
// it. The file information is held in a unique_ptr until a file object takes it.
VHCFileInformation* informationOf(const VHCFileSettings* settings) {
  if (settings->descriptor != -1) return new VHCFileInformation(settings->descriptor);
  return new VHCFileInformation(settings->path);
}

// A labelled template's data set name is blank: the tape is positioned by number.
bool blankName(const unsigned char* labelTemplate) {
  // The name follows the leading int, the 80 bytes of VOL1 and the four letters of HDR1, so it
  // fills bytes 88 to 104 of the template.
  const unsigned char* name = labelTemplate + 4 + 80 + 4;
  for (int i = 0; i < 17; ++i) {
    if (name[i] != ' ') return false;
  }
  return true;
}

// Only blanks at the end are cut: "A B  " with length 5 gives 3, and an all-blank field gives 0.
int trimmedLength(const unsigned char* field, int length) {
  while (length > 0 && field[length - 1] == ' ') --length;
  return length;
}

VHCFileInterface* target(VHCFileSettings* settings) {
  std::unique_ptr<VHCFileInformation> information(informationOf(settings));
  const int fileKind = information->kind();
  // Without standard labels a tape gathers its own blocks of blockSize bytes; for anything else
  // null leaves the file to the engine.
  if (settings->labelType != 1) {
    if (fileKind != kVhcKindTape) return nullptr;
    return new VHCMultiVolumeTape(information.release(), true, settings->blockSize);
  }
  VHCFile* file = nullptr;
  if (fileKind == kVhcKindTape && settings->labelTemplate != nullptr) {
    // HDR2 is filled in within the caller's template first, because setLabels() below copies the
    // labels as they stand then.
    vhctape_complete_target_labels(settings->labelTemplate, settings->recordFormat,
                                   settings->blockSize, settings->recordLength,
                                   settings->spanned == 1, settings->blocked == 1);
    auto* tape = new VHCIBMLabeledTape(information.release(), false, 0);
    std::unique_ptr<VHCIBMLabeledTape> owned(tape);
    tape->open(2);
    // The labels must be in place before the first write, since writeHeaders() refuses an area
    // without VOL1.
    tape->setLabels(settings->labelTemplate + 4);
    file = owned.release();
  } else if (fileKind == kVhcKindTape) {
    file = new VHCMultiVolumeTape(information.release(), false, 0);
  } else if (settings->labelTemplate != nullptr) {
    vhcexception_raise(kVhcNotATape, 0);
  } else if (fileKind == kVhcKindFifo) {
    file = new VHCFIFOFile(information.release());
  } else {
    file = new VHCFile(information.release());
  }
  if (settings->recordFormat == 1) {
    // The last argument makes the adapter own both streams and the file. With records of 80 and
    // blocks of 800 bytes, ten records go into each full block.
    return new VHCOutputRawToRecordIOAdapter(
        new VHCFixedInputStream(settings->recordLength),
        new VHCMVSFixedOutputStream(file, settings->recordLength, settings->blockSize), true);
  }
  if (settings->recordFormat == 9) {
    return new VHCOutputRawToRecordIOAdapter(
        new VHCUnblockedVariableInputStream(),
        new VHCMVSVariableOutputStream(file, settings->spanned == 1, settings->blocked == 1,
                                       settings->blockSize),
        true);
  }
  return file;
}

VHCFileInterface* unlabelledTapeSource(VHCFileInformation* information,
                                       VHCFileSettings* settings) {
  std::unique_ptr<VHCMultiVolumeTape> tape(new VHCMultiVolumeTape(information, false, 0));
  tape->open(1);
  // The count is set before positioning, which may already have to change volumes.
  if (settings->volumeCount > 0) tape->setVolumeCount(settings->volumeCount);
  if (settings->fileSequenceNumber > 0) tape->positionToFile(settings->fileSequenceNumber);
  return tape.release();
}

VHCFileInterface* source(VHCFileSettings* settings) {
  std::unique_ptr<VHCFileInformation> information(informationOf(settings));
  const int fileKind = information->kind();
  const bool tapeDevice = fileKind == kVhcKindTape;
  // Either setting asks for a tape; on another kind of file it raises kVhcNotATape instead of
  // being ignored.
  const bool positioned = settings->fileSequenceNumber > 0 || settings->volumeCount > 0;
  if (settings->labelType != 1) {
    if (tapeDevice) return unlabelledTapeSource(information.release(), settings);
    if (positioned) vhcexception_raise(kVhcNotATape, 0);
    return nullptr;
  }
  if (!tapeDevice) {
    if (positioned || settings->labelTemplate != nullptr) vhcexception_raise(kVhcNotATape, 0);
    return nullptr;
  }
  if (settings->labelTemplate == nullptr) {
    return unlabelledTapeSource(information.release(), settings);
  }
  std::unique_ptr<VHCIBMLabeledTape> tape(new VHCIBMLabeledTape(information.release(), false, 0));
  // A given count takes over from the EOV and EOF trailers in deciding whether another volume
  // follows.
  if (settings->volumeCount > 0) {
    tape->setVolumeCount(settings->volumeCount);
    tape->setVolumesFromLabels(false);
  }
  tape->open(1);
  if (blankName(settings->labelTemplate)) {
    if (settings->fileSequenceNumber > 0) tape->positionToFile(settings->fileSequenceNumber);
  } else {
    const unsigned char* name = settings->labelTemplate + 4 + 80 + 4;
    tape->searchDataSet(reinterpret_cast<const char*>(name), trimmedLength(name, 17));
  }
  tape->readHeaders();
  // applyToSource() works on a copy, so a label it refuses leaves the caller's settings as they
  // were.
  VHCLabelledSourceSettings fromLabels{settings->recordFormat, settings->blockSize,
                                       settings->spanned, settings->blocked};
  tape->applyToSource(&fromLabels);
  settings->recordFormat = fromLabels.recordFormat;
  settings->blockSize = fromLabels.blockSize;
  settings->spanned = fromLabels.spanned;
  settings->blocked = fromLabels.blocked;
  return tape.release();
}

}  // namespace

VHCFileInterface* vhcfileobjectfactory(VHCFileSettings* settings, int kind) {
  if (kind == kVhcFactorySource) return source(settings);
  if (kind == kVhcFactoryTarget) return target(settings);
  reportInternalError(__FILE__, __LINE__);
}

VHCFileInterface* vhcrfobj(VHCFileSettings* settings, int kind, int* status, int* detail) {
  if (kind != kVhcFactorySource && kind != kVhcFactoryTarget) {
    reportInternalError(__FILE__, __LINE__);
  }
  VHCFileInterface* made = nullptr;
  *status = vhcfile_guard_call(kVhcSlotFactory, detail,
                               [&] { made = vhcfileobjectfactory(settings, kind); });
  // Success with null means the engine handles the file itself, so callers must look at *status
  // and not only at the pointer.
  return *status == kVhcSuccess ? made : nullptr;
}
