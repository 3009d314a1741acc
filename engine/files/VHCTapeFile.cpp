// Tapes, multi-volume tapes and IBM standard labels; see VHCTapeFile.h.
#include "engine/files/VHCTapeFile.h"

#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhquery.h"
#include "engine/api/vhswitch.h"
#include "engine/conversions/vhgettbl.h"
#include "engine/files/VHCTapeControl.h"

namespace {

// Reads and writes tapes in three layers: VHCTapeFile turns byte counts into blocks,
// VHCMultiVolumeTape repeats its reads and writes across volume changes, and VHCIBMLabeledTape
// puts labels around the data and checks them. Headers are handled before data moves, trailers
// when a tape mark or a refused block ends a volume. state_ says where a labelled tape stands: 0
// at the start of a volume, 1 before a later file's headers, 2 in the data, 3 behind the data's
// tape mark, 4 behind the trailers. A target's last block and trailers are written by close().
constexpr int kMsgNextVolume = 790;   // NEXTVOLUME
constexpr int kMsgTapeMounted = 960;  // TAPEMOUNTED
constexpr int kMsgMounted = 851;      // SLTMOUNT
constexpr int kMsgOutOfSequence = 859;  // SLVOLSEQ
constexpr int kTableEbcdic = 2;       // the traditional ASCII/EBCDIC pair
constexpr int kFirstDelay = 30;       // seconds before the first mount check
constexpr int kLongestDelay = 960;

constexpr int kVol1 = 0;
constexpr int kHdr1 = 80;
constexpr int kHdr2 = 160;

int errnoNow() { return errno; }

// A field of a label as a decimal number; -1 when it is not one.
long decimalField(const unsigned char* field, int length) {
  // Blanks count as non-digits: "0012" gives 12, "  12" gives -1. A length of 0 gives 0, so
  // callers must rule out an empty field themselves.
  long value = 0;
  for (int i = 0; i < length; ++i) {
    if (field[i] < '0' || field[i] > '9') return -1;
    value = value * 10 + (field[i] - '0');
  }
  return value;
}

// Writes value as `width` digits with leading zeros (the value must fit).
void putDigits(unsigned char* field, int width, long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*ld", width, value);
  // Copied without the closing zero, which would overwrite the byte after the field.
  std::memcpy(field, text, static_cast<size_t>(width));
}

// The number as a 4-digit text with leading zeros, cut to its first four characters: the form
// earlier writers put into trailers.
std::string cutFourDigits(long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%04ld", value);
  // 7 gives "0007" and 12345 gives "1234", where the headers' reduction modulo 9999 gives "2346".
  return std::string(text, 4);
}

// The length of a text field without its trailing blanks.
int trimmedLength(const unsigned char* field, int length) {
  while (length > 0 && field[length - 1] == ' ') --length;
  return length;
}

}  // namespace

// ---- VHCTapeFile ----

VHCTapeFile::VHCTapeFile(VHCFileInformation* information, bool buffered, int32_t blockSize)
    : VHCFile(information), blockSize_(blockSize) {
  if (buffered) {
    // At least one byte is asked for, since malloc(0) may return null and look like a lack of
    // memory.
    buffer_ = static_cast<unsigned char*>(std::malloc(blockSize > 0 ? blockSize : 1));
    if (buffer_ == nullptr) vhcexception_raise(kVhcNoMemory, static_cast<unsigned>(errnoNow()));
  }
}

VHCTapeFile::VHCTapeFile(const char* path, bool buffered, int32_t blockSize)
    : VHCTapeFile(new VHCFileInformation(path), buffered, blockSize) {}

VHCTapeFile::~VHCTapeFile() {
  // Closing here cannot report: the descriptor is given up by the plain file's destructor.
  std::free(buffer_);
}

void VHCTapeFile::describe(VHCFileDescription* description) {
  VHCFile::describe(description);
  description->tapeBlockSize = blockSize_;
  description->tapeBuffered = buffer_ != nullptr ? 1 : 0;
}

int64_t VHCTapeFile::readOneBlock(void* buffer, int64_t length) {
  const ssize_t got = vhctape_control()->readBlock(descriptor(), buffer, static_cast<size_t>(length));
  if (got < 0) vhcexception_raise(kVhcRead, static_cast<unsigned>(errnoNow()));
  // The drive answers 0 at a tape mark; that is no data block, so it is not counted.
  if (got == 0) {
    setStatus(kVhcEndOfFile);
  } else {
    ++blockCounter_;
  }
  return got;
}

int64_t VHCTapeFile::writeOneBlock(const void* buffer, int64_t length) {
  const ssize_t put =
      vhctape_control()->writeBlock(descriptor(), buffer, static_cast<size_t>(length));
  if (put < 0) vhcexception_raise(kVhcWrite, static_cast<unsigned>(errnoNow()));
  // Only blocks taken whole are counted, since the count goes into the trailers.
  if (put < length) {
    setStatus(kVhcNotComplete);
  } else {
    ++blockCounter_;
  }
  return put;
}

void VHCTapeFile::read(void* buffer, int64_t length, int64_t* transferred) {
  *transferred = 0;
  // End of file holds until resetStatus(), so a read past a tape mark does not run on into what
  // stands behind it.
  if (length == 0 || status() == kVhcEndOfFile) return;
  if (buffer_ == nullptr) {
    *transferred = readOneBlock(buffer, length);
    return;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  // With 100-byte blocks, a read of 250 takes two blocks whole and 50 bytes of a third, leaving
  // held_ at 100 and readOffset_ at 50; the next read is served from the remaining 50 bytes first.
  const int64_t kept = held_ - readOffset_;
  if (kept > 0) {
    const int64_t served = std::min(kept, length);
    std::memcpy(out, buffer_ + readOffset_, static_cast<size_t>(served));
    readOffset_ += served;
    *transferred = served;
    if (served == length) return;
  }
  held_ = readOffset_ = 0;
  int64_t left = length - *transferred;
  for (int64_t blocks = left / blockSize_; blocks > 0; --blocks) {
    const int64_t got = readOneBlock(buffer_, blockSize_);
    std::memcpy(out + *transferred, buffer_, static_cast<size_t>(got));
    *transferred += got;
    if (got < blockSize_) return;  // a short block (or a tape mark) ends the call
  }
  left = length - *transferred;
  if (left % blockSize_ != 0) {
    const int64_t got = readOneBlock(buffer_, blockSize_);
    const int64_t served = std::min(got, left);
    std::memcpy(out + *transferred, buffer_, static_cast<size_t>(served));
    *transferred += served;
    held_ = got;
    readOffset_ = served;
  }
}

void VHCTapeFile::write(const void* buffer, int64_t length, int64_t* transferred) {
  *transferred = 0;
  // After a refused block nothing more is taken until the caller has dealt with the volume and
  // called resetStatus().
  if (status() == kVhcNotComplete) return;
  if (buffer_ == nullptr) {
    if (length > 0) *transferred = writeOneBlock(buffer, length);
    return;
  }
  const auto* in = static_cast<const unsigned char*>(buffer);
  while (*transferred < length) {
    if (held_ == blockSize_) {
      // A block the drive refused stays here and goes first on the next volume.
      if (writeOneBlock(buffer_, blockSize_) < blockSize_) return;
      held_ = 0;
    }
    const int64_t taken = std::min<int64_t>(blockSize_ - held_, length - *transferred);
    std::memcpy(buffer_ + held_, in + *transferred, static_cast<size_t>(taken));
    held_ += taken;
    *transferred += taken;
  }
  // The bytes of a block refused here already count as transferred; a later call, even one of
  // length 0, writes the block from this line.
  if (held_ == blockSize_ && writeOneBlock(buffer_, blockSize_) == blockSize_) held_ = 0;
  // A part-filled block waits for more data unless the file is being flushed: 250 bytes in
  // 100-byte blocks leave 50 for close().
  if (flushing_ && held_ > 0 && held_ < blockSize_) {
    if (writeOneBlock(buffer_, held_) == held_) held_ = 0;
  }
}

void VHCTapeFile::flushBlock() {
  flushing_ = true;
  int64_t written = 0;
  // This goes through the virtual write(), so on a multi-volume tape a data set without any data
  // still gets its headers, and a full volume is changed here as well.
  write(nullptr, 0, &written);
  flushing_ = false;
}

void VHCTapeFile::close() {
  // The last block needs the open descriptor, so it goes out before the plain close.
  if (openMode() >= 2 && openMode() <= 4) flushBlock();
  VHCFile::close();
}

void VHCTapeFile::spaceFiles(int count) {
  const int error = vhctape_control()->spaceFiles(descriptor(), count);
  if (error != 0) vhcexception_raise(kVhcPosition, static_cast<unsigned>(error));
}

void VHCTapeFile::rewind() {
  const int error = vhctape_control()->rewind(descriptor());
  // waitForMountedVolume() tells an empty drive from other failures by this code.
  if (error != 0) vhcexception_raise(kVhcRewind, static_cast<unsigned>(error));
}

void VHCTapeFile::unload() {
  const int error = vhctape_control()->unload(descriptor());
  if (error != 0) vhcexception_raise(kVhcUnload, static_cast<unsigned>(error));
}

void VHCTapeFile::writeTapeMarks(int count) {
  const int error = vhctape_control()->writeTapeMarks(descriptor(), count);
  if (error != 0) vhcexception_raise(kVhcTapeMark, static_cast<unsigned>(error));
}

// ---- VHCMultiVolumeTape ----

void VHCMultiVolumeTape::read(void* buffer, int64_t length, int64_t* transferred) {
  *transferred = 0;
  for (;;) {
    // On a labelled tape this does nothing while the tape stands in the data; after a volume
    // change it reads the new volume's labels.
    readHeaders();
    int64_t got = 0;
    VHCTapeFile::read(static_cast<unsigned char*>(buffer) + *transferred, length - *transferred,
                      &got);
    *transferred += got;
    // Bytes read before a tape mark are returned at once; the end-of-file status stays, and the
    // next call comes to the mark with nothing read.
    if (*transferred != 0 || length == 0) return;
    // A tape mark: the data of this volume has ended.
    resetStatus();
    endDataForRead();
    // False means that the data set ends here, true that it goes on on another volume.
    if (!readTrailers()) {
      setStatus(kVhcEndOfFile);
      return;
    }
    switchVolume();
    startVolumeForRead();
  }
}

void VHCMultiVolumeTape::write(const void* buffer, int64_t length, int64_t* transferred) {
  *transferred = 0;
  for (;;) {
    writeHeaders();
    int64_t put = 0;
    VHCTapeFile::write(static_cast<const unsigned char*>(buffer) + *transferred,
                       length - *transferred, &put);
    *transferred += put;
    if (status() != kVhcNotComplete) return;
    // The volume is full: close its data and go on on the next one.
    resetStatus();
    endDataForWrite();
    // When no further volume may follow, the status cleared above is set again for the caller.
    if (!endVolumeForWrite()) {
      setStatus(kVhcNotComplete);
      return;
    }
    switchVolume();
    startVolumeForWrite();
  }
}

void VHCMultiVolumeTape::flushBlock() {
  VHCTapeFile::flushBlock();
  endDataForWrite();
}

void VHCMultiVolumeTape::switchVolume() {
  // Checked before the tape moves: a tape without a path cannot change volumes.
  if (information()->path() == nullptr) vhcexception_raise(kVhcMultiVolumeName, 0);
  rewind();
  unload();
  vhperr(kMsgNextVolume, 1, nullptr, 0);
  waitForMountedVolume();
  vhperr(kMsgTapeMounted, 1, nullptr, 0);
  // The new volume's labels carry this number, and its trailers count only its own blocks.
  ++volumeNumber_;
  restartBlockCounter();
}

void VHCMultiVolumeTape::waitForMountedVolume() {
  int delay = kFirstDelay;
  for (;;) {
    const int error = vhctape_control()->sleepSeconds(delay);
    if (error != 0) vhcexception_raise(kVhcSelect, static_cast<unsigned>(error));
    int detail = 0;
    // The guard turns a failed rewind into a status, so that the wait can go on.
    const int status = vhcfile_guard_call(kVhcSlotMount, &detail, [this] { rewind(); });
    if (status == kVhcSuccess) break;
    // A rewind that fails means no volume yet; any other failure is a failure.
    if (status != kVhcRewind) vhcexception_raise(status, static_cast<unsigned>(detail));
    // The wait grows by two fifths in whole seconds, 30, 42, 58, 81 and so on up to 960; the
    // number of tries has no limit.
    delay = std::min(delay * 7 / 5, kLongestDelay);
  }
  rewind();
}

void VHCMultiVolumeTape::positionToFile(int file) {
  // Standing in file 1, a request for file 3 passes two data sets. A number at or below the
  // current one does not move the tape back.
  while (fileSequenceNumber_ < file) {
    readHeaders();
    // Goes from the data to behind the tape mark that ends it, where the trailers of a labelled
    // tape stand.
    spaceFiles(1);
    endDataForRead();
    if (readTrailers()) {
      switchVolume();
      startVolumeForRead();
      // The same data set goes on on the next volume, so the file number stays as it is.
      continue;
    }
    ++fileSequenceNumber_;
    startFileForRead();
  }
  readHeaders();
}

// ---- VHCIBMLabeledTape ----

VHCIBMLabeledTape::VHCIBMLabeledTape(VHCFileInformation* information, bool buffered,
                                     int32_t blockSize)
    : VHCMultiVolumeTape(information, buffered, blockSize) {
  // writeHeaders() refuses a blank area, so a target needs setLabels() before its first write.
  std::memset(labels_, ' ', sizeof labels_);
}

VHCIBMLabeledTape::VHCIBMLabeledTape(const char* path, bool buffered, int32_t blockSize)
    : VHCIBMLabeledTape(new VHCFileInformation(path), buffered, blockSize) {}

void VHCIBMLabeledTape::setLabels(const unsigned char* labels) {
  std::memcpy(labels_, labels, sizeof labels_);
}

void VHCIBMLabeledTape::describe(VHCFileDescription* description) {
  VHCMultiVolumeTape::describe(description);
  // The labels of a tape open for reading are read before they are described.
  if (openMode() == 1 && state_ == 0) readHeaders();
  auto* copy = static_cast<unsigned char*>(std::malloc(4 + kVhcLabelAreaLength));
  if (copy == nullptr) vhcexception_raise(kVhcNoMemory, static_cast<unsigned>(errnoNow()));
  const int32_t one = 1;
  // The copy is laid out like a label template: a leading int, then the labels.
  std::memcpy(copy, &one, 4);
  std::memcpy(copy + 4, labels_, kVhcLabelAreaLength);
  description->labelCopy = copy;
}

void VHCIBMLabeledTape::readLabel(unsigned char* label) {
  // Read straight from the tape control, so a label is not counted as a data block, and a tape
  // mark in its place raises instead of setting end of file.
  const ssize_t got = vhctape_control()->readBlock(descriptor(), label, kVhcLabelLength);
  if (got != kVhcLabelLength) {
    vhcexception_raise(kVhcReadLabel, got < 0 ? static_cast<unsigned>(errnoNow()) : 0);
  }
  const unsigned char* table = vhgettbl(kTableEbcdic, 1);
  for (int i = 0; i < kVhcLabelLength; ++i) label[i] = table[label[i]];
}

void VHCIBMLabeledTape::writeLabel(const unsigned char* label) {
  // Translated in a copy, because the headers in labels_ are needed again for the trailers.
  unsigned char ebcdic[kVhcLabelLength];
  const unsigned char* table = vhgettbl(kTableEbcdic, 0);
  for (int i = 0; i < kVhcLabelLength; ++i) ebcdic[i] = table[label[i]];
  const ssize_t put = vhctape_control()->writeBlock(descriptor(), ebcdic, kVhcLabelLength);
  if (put != kVhcLabelLength) {
    vhcexception_raise(kVhcWriteLabel, put < 0 ? static_cast<unsigned>(errnoNow()) : 0);
  }
}

void VHCIBMLabeledTape::dump(const unsigned char* label, bool volume) {
  if (vhswitch_quillet_debug() == 0) return;
  if (volume) {
    std::fprintf(stderr, "v1 lbl r         : %.4s\n", label);
    std::fprintf(stderr, "v1 id r          : %.6s\n", label + 4);
    std::fprintf(stderr, "v1 lbl strm r    : %.80s\n", label);
    return;
  }
  const unsigned char* h1 = label;
  // The second label must follow directly in memory, as it does in labels_ and in readTrailers().
  const unsigned char* h2 = label + kVhcLabelLength;
  std::fprintf(stderr, "h1 lbl id r      : %.4s\n", h1);
  std::fprintf(stderr, "h1 vol seq num r : %.4s\n", h1 + 27);
  std::fprintf(stderr, "h1 ds srl num r  : %.6s\n", h1 + 21);
  std::fprintf(stderr, "h1 ds seq num r  : %.4s\n", h1 + 31);
  std::fprintf(stderr, "h1 lbl strm r    : %.80s\n", h1);
  std::fprintf(stderr, "h2 lbl id r      : %.4s\n", h2);
  std::fprintf(stderr, "h2 rec fmt r     : %c\n", h2[4]);
  std::fprintf(stderr, "h2 blk size r    : %.5s\n", h2 + 5);
  std::fprintf(stderr, "h2 max reclen r  : %.5s\n", h2 + 10);
  std::fprintf(stderr, "h2 tape dens r   : %c\n", h2[15]);
  std::fprintf(stderr, "h2 lbl strm r    : %.80s\n", h2);
}

// Labels are read only in states 0 and 1: a new volume starts with VOL1, a later file on the same
// volume with HDR1. In the other states the headers have been passed and nothing is done.
void VHCIBMLabeledTape::readHeaders() {
  if (state_ == 0) {
    for (;;) {
      readLabel(labels_ + kVol1);
      if (std::memcmp(labels_ + kVol1, "VOL1", 4) != 0) vhcexception_raise(kVhcNotVolumeHeader, 0);
      startFileForRead();
      readLabel(labels_ + kHdr1);
      readLabel(labels_ + kHdr2);
      if (std::memcmp(labels_ + kHdr1, "HDR1", 4) != 0 ||
          std::memcmp(labels_ + kHdr2, "HDR2", 4) != 0) {
        vhcexception_raise(kVhcNotHeaders, 0);
      }
      // Goes past the tape mark behind the headers, so that the first data block comes next.
      spaceFiles(1);
      dump(labels_ + kVol1, true);
      dump(labels_ + kHdr1, false);
      const char* path = information()->path() != nullptr ? information()->path() : "";
      const long sequence = decimalField(labels_ + kHdr1 + 27, 4);
      const int found = static_cast<int>(sequence);
      vhperr(kMsgMounted, 1, nullptr, 4, kInsertText, labels_ + kVol1 + 4, 6, kInsertText, path,
             static_cast<int>(std::strlen(path)), kInsertText, labels_ + kHdr1 + 21, 6,
             kInsertInteger, &found, 4);
      // Headers carry the volume number reduced modulo 9999.
      if (sequence == volumeNumber_ || sequence == volumeNumber_ % 9999) break;
      const int expected = volumeNumber_;
      const int answer = vhperr_query_operator(kMsgOutOfSequence, 1024, 3, kInsertInteger, &found,
                                               4, kInsertText, path,
                                               static_cast<int>(std::strlen(path)),
                                               kInsertInteger, &expected, 4);
      // Answers 1 and 2 both wait for another volume, which is then checked from VOL1 on.
      if (answer == 1 || answer == 2) {
        waitForMountedVolume();
        continue;
      }
      // The operator stopped the run, or nobody could be asked: the run ends with the query's
      // message as its terminating error, never with success.
      vhperr_raise(kMsgOutOfSequence, 1024, 3, kInsertInteger, &found, 4, kInsertText, path,
                   static_cast<int>(std::strlen(path)), kInsertInteger, &expected, 4);
    }
    state_ = 2;
  } else if (state_ == 1) {
    readLabel(labels_ + kHdr1);
    readLabel(labels_ + kHdr2);
    if (std::memcmp(labels_ + kHdr1, "HDR1", 4) != 0 ||
        std::memcmp(labels_ + kHdr2, "HDR2", 4) != 0) {
      vhcexception_raise(kVhcNotHeaders, 0);
    }
    dump(labels_ + kHdr1, false);
    state_ = 2;
    spaceFiles(1);
  }
}

void VHCIBMLabeledTape::writeHeaders() {
  if (state_ != 0) return;
  unsigned char* vol1 = labels_ + kVol1;
  // Trailing blanks are allowed but the rest must be digits: "12" followed by four blanks is
  // serial 12.
  const int serialLength = trimmedLength(vol1 + 4, 6);
  const long serial = serialLength > 0 ? decimalField(vol1 + 4, serialLength) : -1;
  if (serial < 0) vhcexception_raise(kVhcVolumeSerial, 0);
  if (std::memcmp(vol1, "VOL1", 4) != 0) vhcexception_raise(kVhcNotVolumeHeader, 0);
  // The serial is raised in a copy: labels_ keeps the one it was given, from which each volume's
  // serial is worked out.
  unsigned char label[kVhcLabelLength];
  std::memcpy(label, vol1, kVhcLabelLength);
  // Serial 12 gives "000012" on volume 1 and "000013" on volume 2; after 999999 comes "000000".
  putDigits(label + 4, 6, (serial + volumeNumber_ - 1) % 1000000);
  writeLabel(label);
  startFileForWrite();
  if (std::memcmp(labels_ + kHdr1, "HDR1", 4) != 0 ||
      std::memcmp(labels_ + kHdr2, "HDR2", 4) != 0) {
    vhcexception_raise(kVhcNotHeaders, 0);
  }
  unsigned char* hdr1 = labels_ + kHdr1;
  // Volume 9999 is written as "0000" and volume 10000 as "0001", which keeps the field at four
  // digits and matches the check in readHeaders().
  putDigits(hdr1 + 27, 4, volumeNumber_ % 9999);
  putDigits(hdr1 + 31, 4, fileSequenceNumber_ % 9999);
  // The number of blocks is not known yet; writeTrailers() puts it into this field of the trailer.
  std::memcpy(hdr1 + 54, "000000", 6);
  writeLabel(hdr1);
  writeLabel(labels_ + kHdr2);
  writeTapeMarks(1);
  state_ = 2;
  dump(label, true);
  dump(hdr1, false);
}

void VHCIBMLabeledTape::endDataForWrite() {
  writeTapeMarks(1);
  state_ = 3;
}

void VHCIBMLabeledTape::writeTrailers(const char* kind) {
  unsigned char trailer1[kVhcLabelLength];
  unsigned char trailer2[kVhcLabelLength];
  // Copied from the headers, because readTrailers() raises when the name, serial, format or
  // lengths differ.
  std::memcpy(trailer1, labels_ + kHdr1, kVhcLabelLength);
  std::memcpy(trailer2, labels_ + kHdr2, kVhcLabelLength);
  // The trailers carry the numbers the headers carry (reduced the same way), so that a tape
  // written here passes its own check from volume or file 10000 on too.
  putDigits(trailer1 + 27, 4, volumeNumber_ % 9999);
  putDigits(trailer1 + 31, 4, fileSequenceNumber_ % 9999);
  // Blocks of this volume only, kept to six digits: 1000005 is written as "000005".
  putDigits(trailer1 + 54, 6, blockCounter() % 1000000);
  std::memcpy(trailer1, kind, 3);
  trailer1[3] = '1';
  std::memcpy(trailer2, kind, 3);
  trailer2[3] = '2';
  writeLabel(trailer1);
  writeLabel(trailer2);
}

bool VHCIBMLabeledTape::endVolumeForWrite() {
  writeTrailers("EOV");
  writeTapeMarks(1);
  state_ = 4;
  return true;
}

void VHCIBMLabeledTape::flushBlock() {
  // The order is fixed: the last block and the data's tape mark first, then the trailers, then
  // their own mark.
  VHCMultiVolumeTape::flushBlock();
  writeTrailers("EOF");
  // A reader spaces over the mark after the trailers it read, at the end of the data set too.
  writeTapeMarks(1);
  state_ = 4;
}

bool VHCIBMLabeledTape::readTrailers() {
  unsigned char trailers[2 * kVhcLabelLength];
  readLabel(trailers);
  readLabel(trailers + kVhcLabelLength);
  const bool endOfVolume = std::memcmp(trailers, "EOV1", 4) == 0 &&
                           std::memcmp(trailers + kVhcLabelLength, "EOV2", 4) == 0;
  const bool endOfFile = std::memcmp(trailers, "EOF1", 4) == 0 &&
                         std::memcmp(trailers + kVhcLabelLength, "EOF2", 4) == 0;
  if (!endOfVolume && !endOfFile) vhcexception_raise(kVhcNotTrailers, 0);
  dump(trailers, false);
  const unsigned char* t1 = trailers;
  const unsigned char* t2 = trailers + kVhcLabelLength;
  const unsigned char* h1 = labels_ + kHdr1;
  const unsigned char* h2 = labels_ + kHdr2;
  // Earlier writers put the file sequence number into trailers unreduced and cut to four
  // characters: that form is accepted beside the header's.
  const bool sequenceMatches =
      std::memcmp(t1 + 31, h1 + 31, 4) == 0 ||
      std::memcmp(t1 + 31, cutFourDigits(fileSequenceNumber_).data(), 4) == 0;
  // The block count is not compared, since headers written here carry zeros in its place.
  if (std::memcmp(t1 + 4, h1 + 4, 17) != 0 || std::memcmp(t1 + 21, h1 + 21, 6) != 0 ||
      !sequenceMatches || t2[4] != h2[4] || std::memcmp(t2 + 5, h2 + 5, 5) != 0 ||
      std::memcmp(t2 + 10, h2 + 10, 5) != 0) {
    vhcexception_raise(kVhcHeaderTrailerMismatch, 0);
  }
  spaceFiles(1);
  state_ = 4;
  // When volumesFromLabels_ is 0, the base class decides whether another volume follows, whatever
  // kind the trailers are.
  if (volumesFromLabels_ != 0) return endOfVolume;
  return VHCMultiVolumeTape::readTrailers();
}

void VHCIBMLabeledTape::searchDataSet(const char* name, int length) {
  if (length > 17) length = 17;
  // The search has no end of its own: when no further data set follows, readHeaders() finds no
  // label and raises.
  for (;;) {
    readHeaders();
    // Trimmed lengths are compared first, so "PAY" does not find "PAYROLL".
    const int found = trimmedLength(labels_ + kHdr1 + 4, 17);
    if (found == length && std::memcmp(labels_ + kHdr1 + 4, name, static_cast<size_t>(length)) == 0) {
      return;
    }
    spaceFiles(1);
    state_ = 3;
    if (readTrailers()) {
      switchVolume();
      startVolumeForRead();
    } else {
      ++fileSequenceNumber_;
      // The next file on this volume has headers but no VOL1 before them.
      state_ = 1;
    }
  }
}

void VHCIBMLabeledTape::applyToSource(VHCLabelledSourceSettings* settings) {
  if (openMode() == 1 && state_ == 0) readHeaders();
  const unsigned char* hdr2 = labels_ + kHdr2;
  // Only values not given are taken from HDR2: 6, -1 and 0 mark them, and the others stay as the
  // caller set them.
  if (settings->recordFormat == 6) {
    if (hdr2[4] == 'F') {
      settings->recordFormat = 1;
    } else if (hdr2[4] == 'V') {
      settings->recordFormat = 9;
    } else {
      vhcexception_raise(kVhcHeaderRecordFormat, 0);
    }
  }
  if (settings->blockSize == -1) {
    const long size = decimalField(hdr2 + 5, 5);
    if (size < 0 || size > 32760) vhcexception_raise(kVhcHeaderBlockSize, 0);
    settings->blockSize = static_cast<int32_t>(size);
  }
  int32_t spanned = 2;
  int32_t blocked = 2;
  // The character is checked even when both settings were given, so an unknown one raises either
  // way.
  switch (hdr2[38]) {
    case ' ': break;
    case 'B': blocked = 1; break;
    case 'R': spanned = 1; blocked = 1; break;
    case 'S': spanned = 1; break;
    default: vhcexception_raise(kVhcHeaderBlockAttribute, 0);
  }
  if (settings->spanned == 0) settings->spanned = spanned;
  if (settings->blocked == 0) settings->blocked = blocked;
}

void vhctape_complete_target_labels(unsigned char* labels, int32_t recordFormat,
                                    int32_t blockSize, int32_t recordLength, bool spanned,
                                    bool blocked) {
  unsigned char* area = labels + 4;  // after the leading int
  unsigned char* hdr1 = area + kHdr1;
  unsigned char* hdr2 = area + kHdr2;
  // A name already in the template is kept; only a blank one gets the default.
  if (trimmedLength(hdr1 + 4, 17) == 0) std::memcpy(hdr1 + 4, "UNIXOUT          ", 17);
  if (recordFormat == 1) hdr2[4] = 'F';
  if (recordFormat == 9 || recordFormat == 11) hdr2[4] = 'V';
  // HDR2 has five digits for each length, and putDigits() would cut a longer number.
  if (blockSize < 0 || blockSize > 99999 || recordLength < 0 || recordLength > 99999) {
    reportInternalError(__FILE__, __LINE__);
  }
  putDigits(hdr2 + 5, 5, blockSize);
  putDigits(hdr2 + 10, 5, recordLength);
  // These are the letters applyToSource() reads back: R for both, S for spanned, B for blocked, a
  // blank for neither.
  hdr2[38] = spanned && blocked ? 'R' : spanned ? 'S' : blocked ? 'B' : ' ';
}
