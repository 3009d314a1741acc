// Tape file objects: one tape (optionally gathering bytes into blocks), a data set running over
// several volumes (volume switching, positioning to the n-th file), and a multi-volume tape with
// IBM standard labels (VOL1, HDR1, HDR2 before the data; EOV1/EOV2 or EOF1/EOF2 after it; 80
// bytes each, in EBCDIC on the tape).
//
// Every request to the drive goes through the process's tape control (VHCTapeControl.h). A
// labelled tape moves through its label states per volume: 0 (VOL1 next) -> 2 (in the data) -> 3
// (data ended, trailers next) -> 4 (trailers done) -> 0 on a new volume or 1 (HDR1 next) on the
// next file of the same volume.
#pragma once

#include <cstdint>

#include "engine/files/VHCFile.h"

// Codes of the tape objects.
constexpr int kVhcHeaderRecordFormat = 655;   // HDRRECFMTINCOR
constexpr int kVhcHeaderBlockSize = 656;      // HDRBLKSIZINCOR
constexpr int kVhcHeaderBlockAttribute = 778; // HDRBLKATTRINCOR
constexpr int kVhcHeaderTrailerMismatch = 779;  // HDRTRLINCOMP
constexpr int kVhcMultiVolumeName = 789;      // MULVOLFILEINVLD
constexpr int kVhcNotHeaders = 791;           // NOTHEADERS
constexpr int kVhcNotTrailers = 792;          // NOTTRAILERS
constexpr int kVhcNotVolumeHeader = 793;      // NOTVOLHDR
constexpr int kVhcReadLabel = 794;            // READLBL
constexpr int kVhcSelect = 795;               // SELECT
constexpr int kVhcTapeMark = 799;             // TAPEEOFWERR
constexpr int kVhcPosition = 800;             // TAPEPOSERR
constexpr int kVhcRewind = 801;               // TAPEREWERR
constexpr int kVhcUnload = 802;               // TAPEUNLOADERR
constexpr int kVhcVolumeSerial = 803;         // VOLSERINVALID
constexpr int kVhcWriteLabel = 804;           // WRITELBL

constexpr int kVhcLabelLength = 80;
constexpr int kVhcLabelAreaLength = 240;  // VOL1, HDR1, HDR2

// One tape. Buffered, writes are gathered into blocks of the block size and reads are served
// from whole blocks; unbuffered, every call is one block.
class VHCTapeFile : public VHCFile {
 public:
  VHCTapeFile(VHCFileInformation* information, bool buffered, int32_t blockSize);
  VHCTapeFile(const char* path, bool buffered, int32_t blockSize);
  ~VHCTapeFile() override;

  void describe(VHCFileDescription* description) override;
  void read(void* buffer, int64_t length, int64_t* transferred) override;
  void write(const void* buffer, int64_t length, int64_t* transferred) override;
  // Flushes the partial block when open for writing, then closes.
  void close() override;
  bool isStreamDevice() const override { return true; }
  // Writes the partial block (through the virtual write, so the subclasses' handling runs).
  virtual void flushBlock();

  // The drive's requests; a failure raises 800, 801, 802 or 799 with the system error number.
  void spaceFiles(int count);
  void rewind();
  void unload();
  void writeTapeMarks(int count);

  int64_t blockCounter() const { return blockCounter_; }
  int32_t blockSize() const { return blockSize_; }

 protected:
  // One block read from the drive: its count (0 at a tape mark, which sets status 80).
  int64_t readOneBlock(void* buffer, int64_t length);
  // One block (or label) handed to the drive: the count it took; a short count sets status 184.
  int64_t writeOneBlock(const void* buffer, int64_t length);
  void restartBlockCounter() { blockCounter_ = 0; }
  bool flushing() const { return flushing_; }

 private:
  int64_t blockCounter_ = 0;           // blocks transferred since the volume began
  unsigned char* buffer_ = nullptr;    // owned; buffered tapes only
  int32_t blockSize_;
  int64_t held_ = 0;                   // bytes held in the buffer
  int64_t readOffset_ = 0;             // next byte to serve from the buffer
  bool flushing_ = false;
};

// A data set over several volumes.
class VHCMultiVolumeTape : public VHCTapeFile {
 public:
  using VHCTapeFile::VHCTapeFile;

  // Reads across tape marks into the next volume while more volumes are to come; status 80 at
  // the data set's end.
  void read(void* buffer, int64_t length, int64_t* transferred) override;
  // Writes on, switching to the next volume when the drive takes a block short.
  void write(const void* buffer, int64_t length, int64_t* transferred) override;
  void flushBlock() override;

  virtual void startVolumeForRead() {}
  virtual void startVolumeForWrite() {}
  virtual void startFileForRead() {}
  virtual void startFileForWrite() {}
  virtual void readHeaders() {}
  virtual void writeHeaders() {}
  virtual void endDataForRead() {}
  virtual void endDataForWrite() { writeTapeMarks(1); }
  // Whether another volume follows: the volume number is below the volume count.
  virtual bool readTrailers() { return volumeNumber_ < volumeCount_; }
  // Whether to go on on another volume.
  virtual bool endVolumeForWrite() { return true; }

  // Rewinds and unloads, tells the operator, waits for the next volume and counts it.
  void switchVolume();
  // Waits until a volume is mounted: sleeps 30 seconds, then longer (by 7/5, at most 960 s),
  // between rewinds until one succeeds; then rewinds once more.
  void waitForMountedVolume();
  // Positions a source to the n-th file of the data set.
  void positionToFile(int file);

  int32_t fileSequenceNumber() const { return fileSequenceNumber_; }
  int32_t volumeNumber() const { return volumeNumber_; }
  int32_t volumeCount() const { return volumeCount_; }
  void setVolumeCount(int32_t count) { volumeCount_ = count; }
  void setFileSequenceNumber(int32_t number) { fileSequenceNumber_ = number; }
  void setVolumeNumber(int32_t number) { volumeNumber_ = number; }

 protected:
  int32_t fileSequenceNumber_ = 1;
  int32_t volumeNumber_ = 1;
  int32_t volumeCount_ = 1;
};

// The settings of a source that its labels may complete (1 yes, 2 no, 0 not given).
struct VHCLabelledSourceSettings {
  int32_t recordFormat;  // 6 not given; 1 fixed, 9 variable
  int32_t blockSize;     // -1 not given
  int32_t spanned;
  int32_t blocked;
};

// A multi-volume tape with IBM standard labels.
class VHCIBMLabeledTape : public VHCMultiVolumeTape {
 public:
  VHCIBMLabeledTape(VHCFileInformation* information, bool buffered, int32_t blockSize);
  VHCIBMLabeledTape(const char* path, bool buffered, int32_t blockSize);

  void describe(VHCFileDescription* description) override;
  void flushBlock() override;
  void startVolumeForRead() override { state_ = 0; }
  void startVolumeForWrite() override { state_ = 0; }
  void startFileForRead() override { state_ = 1; }
  void startFileForWrite() override { state_ = 1; }
  void readHeaders() override;
  void writeHeaders() override;
  void endDataForRead() override { state_ = 3; }
  void endDataForWrite() override;
  bool readTrailers() override;
  bool endVolumeForWrite() override;

  // The 240 label bytes (ASCII) a target's labels are made from.
  void setLabels(const unsigned char* labels);
  const unsigned char* labels() const { return labels_; }
  // Takes the volume sequence from the source's own volume count instead of the labels.
  void setVolumesFromLabels(bool fromLabels) { volumesFromLabels_ = fromLabels ? 1 : 0; }
  int labelState() const { return state_; }
  void setLabelState(int state) { state_ = state; }
  // Reads headers until HDR1 names the data set (trailing blanks removed).
  void searchDataSet(const char* name, int length);
  // Completes the source's settings from HDR2: record format, block size (at most 32760),
  // blocked and spanned; faults raise 655, 656 or 778.
  void applyToSource(VHCLabelledSourceSettings* settings);

 private:
  void readLabel(unsigned char* label);
  void writeLabel(const unsigned char* label);
  // Writes the trailer pair whose ids begin with `kind` ("EOV" or "EOF").
  void writeTrailers(const char* kind);
  void dump(const unsigned char* label, bool volume);

  int volumesFromLabels_ = 1;
  unsigned char labels_[kVhcLabelAreaLength];  // VOL1, HDR1, HDR2 in ASCII
  int state_ = 0;
};

// Completes a target's label template (leading int + VOL1, HDR1, HDR2): a blank data set name
// becomes UNIXOUT, HDR2 takes the record format (F for 1, V for 9 or 11), block and record lengths
// (five digits) and the block attribute (R spanned and blocked, S spanned, B blocked).
void vhctape_complete_target_labels(unsigned char* labels, int32_t recordFormat,
                                    int32_t blockSize, int32_t recordLength, bool spanned,
                                    bool blocked);
