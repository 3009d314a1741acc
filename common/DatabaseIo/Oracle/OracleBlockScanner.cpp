// The block scanner of the direct read.
#include "common/DatabaseIo/Oracle/OracleBlockScanner.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "common/MessageFormatting/StatusMessage.h"

namespace {

// Reads a table's blocks straight from its datafiles and finds the rows in them. nextBlock walks
// from segment to segment, through the extent maps and extents of each, and returns blocks from a
// large read buffer while a helper thread may already fill a second one with the run expected
// next. openDataBlock then checks a block and notes its row directory. copyPlainRows and
// findPlainRows take rows that lie whole in that block; readPiecedRow handles chained, migrated or
// long ones. Block pointers last until the next nextBlock call, and failures come back as status
// codes with errorType_ and errorData_ or failing_.
const char kOracleBlockScannerSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/OracleBlockScanner";
constexpr unsigned char kDataBlock = 0x06;
constexpr uint32_t kBigfileRelativeFile = 1024;

// Copies the bytes because the address need not be aligned; the value is read in the machine's own
// byte order.
uint32_t u32(const unsigned char* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

uint16_t u16(const unsigned char* p) {
  uint16_t v = 0;
  std::memcpy(&v, p, 2);
  return v;
}

// Copies length bytes by overlapping moves of 16, 8, 4 or single bytes, reading and writing
// only inside both ranges: no call for a row's few dozen bytes.
inline void copyRowBytes(unsigned char* to, const unsigned char* from, uint32_t length) {
  if (length >= 16) {
    // The loop stops before the last 16 bytes, which the next line copies from the end. For length
    // 20 it moves bytes 0 to 15, then bytes 4 to 19 follow, four of them overlapping... twelve
    // bytes are simply written twice with the same content.
    for (uint32_t k = 0; k + 16 < length; k += 16) std::memcpy(to + k, from + k, 16);
    std::memcpy(to + length - 16, from + length - 16, 16);
  } else if (length >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + length - 8, from + length - 8, 8);
  } else if (length >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + length - 4, from + length - 4, 4);
  } else if (length > 0) {
    // Covers lengths 1 to 3 without a branch: length 3 writes bytes 0, 1 and 2, length 2 writes 0,
    // 1 and 1, length 1 writes byte 0 three times.
    to[0] = from[0];
    to[length / 2] = from[length / 2];
    to[length - 1] = from[length - 1];
  }
}

}  // namespace

// A second read buffer and the thread that fills it: one run asked for at a time, taken (or
// dropped) by the scan before the next is asked for.
struct OracleBlockScanner::ReadAhead {
  explicit ReadAhead(size_t size) : buffer(size) {}
  // Waits for the thread, which first finishes a read in progress, because it writes into buffer
  // and uses the mutex until it ends.
  ~ReadAhead() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
  }

  void ask(const OracleDatafile* datafile, uint32_t file, uint32_t block, uint32_t count) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      asked = {datafile, file, block, count};
      pending = true;
      outstanding = true;
    }
    if (thread.joinable()) {
      changed.notify_all();
      return;
    }
    try {
      // The thread is started by the first request, which it finds through pending; later requests
      // wake it.
      thread = std::thread([this] { work(); });
    } catch (const std::system_error&) {
      // No thread to be had: the scan reads every run itself.
      std::lock_guard<std::mutex> lock(mutex);
      pending = false;
      // With outstanding cleared, takeReadAhead returns at once instead of waiting for a read that
      // nobody will do.
      outstanding = false;
    }
  }

  // Waits for the run asked for last: true when it was read whole.
  bool await() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return !pending; });
    outstanding = false;
    return readWhole;
  }

  void work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return pending || stopping; });
      if (stopping) return;
      // The run is copied and the lock released for the read, so the scan can work on its own
      // buffer meanwhile. The thread owns this buffer until pending is false again; the scan
      // touches it only after await.
      const Run run = asked;
      unsigned char* into = buffer.data();
      lock.unlock();
      int32_t error = 0;
      // The error number is dropped here: a run not read whole is read again by the scan, and that
      // read reports the failure.
      const bool whole = run.datafile->readAt(run.block, into, run.count, error);
      lock.lock();
      readWhole = whole;
      pending = false;
      changed.notify_all();
    }
  }

  struct Run {
    const OracleDatafile* datafile = nullptr;
    uint32_t file = 0;
    uint32_t block = 0;
    uint32_t count = 0;
  };
  PageBuffer buffer;
  std::mutex mutex;
  std::condition_variable changed;
  std::thread thread;
  Run asked;
  bool pending = false;      // the thread has a run to read
  bool outstanding = false;  // a run was asked for and not yet awaited (the scan's side)
  bool readWhole = false;
  bool stopping = false;
};

// Defined here because ReadAhead must be a complete type where its owning pointer is destroyed.
OracleBlockScanner::~OracleBlockScanner() = default;

OracleBlockScanner::PageBuffer::PageBuffer(size_t size) {
  constexpr size_t kPage = 4096;
  // Rounds up to whole pages, as aligned_alloc expects a multiple of the alignment: 5000 bytes
  // with the slack become 8192. size_ keeps the size without the slack, so bounds taken from
  // size() do not count the spare bytes as block data.
  const size_t rounded = (size + kReadSlack + kPage - 1) / kPage * kPage;
  void* memory = std::aligned_alloc(kPage, rounded == 0 ? kPage : rounded);
  if (memory == nullptr) throw std::bad_alloc();
  std::memset(memory, 0, rounded);
  data_.reset(static_cast<unsigned char*>(memory));
  size_ = size;
}

void OracleBlockScanner::PageBuffer::Free::operator()(unsigned char* p) const { std::free(p); }

OracleBlockScanner::OracleBlockScanner(
    const std::vector<OracleTableSegment>* segments,
    const std::vector<std::unique_ptr<OracleDatafile>>* datafiles)
    : segments_(segments), datafiles_(datafiles) {
  uint32_t largest = 0;
  for (const OracleTableSegment& s : *segments_) {
    // The buffers are shared by the segments, so they are sized for the largest block among them.
    // The read buffer therefore holds at least one block, which keeps blocksPerBuffer above zero.
    largest = std::max(largest, static_cast<uint32_t>(std::max(s.getBlockSize(), 0)));
  }
  if (largest == 0) largest = 8192;
  header_.assign(largest, 0);
  chained_.assign(largest, 0);
  read_ = PageBuffer(std::max<size_t>(kReadBufferSize, largest));
}

void OracleBlockScanner::splitBlockAddress(uint32_t address, bool bigfile, uint32_t& file,
                                           uint32_t& block) {
  if (bigfile) {
    file = kBigfileRelativeFile;
    block = address;
  } else {
    // The upper 10 bits are the file and the lower 22 the block: address 0x01000083 gives file 4,
    // block 131. In a bigfile tablespace the whole address is the block number and the file is
    // fixed.
    file = address >> 22;
    block = address & 4194303u;
  }
}

uint32_t OracleBlockScanner::makeBlockAddress(uint32_t file, uint32_t block, bool bigfile) {
  return bigfile ? block : (file << 22) | (block & 4194303u);
}

// Looks among the datafiles of the current segment's tablespace and opens the match, so a kBlock
// result means a file ready for reading. failing_ is set when opening fails, but not when no file
// matches.
int OracleBlockScanner::findDatafile(uint32_t file, OracleDatafile*& datafile) {
  datafile = nullptr;
  const OracleTableSegment& s = segment();
  for (const std::unique_ptr<OracleDatafile>& candidate : *datafiles_) {
    if (candidate->getTablespaceNumber() != s.getTablespaceNumber() ||
        candidate->getRelativeFileNumber() != static_cast<int32_t>(file)) {
      continue;
    }
    datafile = candidate.get();
    if (!datafile->open()) {
      failing_ = datafile;
      return kOpenFailed;
    }
    return kBlock;
  }
  return kNoDatafile;
}

int OracleBlockScanner::readBlocks(uint32_t file, uint32_t block, uint32_t count,
                                   unsigned char* buffer) {
  OracleDatafile* datafile = nullptr;
  const int status = findDatafile(file, datafile);
  if (status != kBlock) return status;
  if (!datafile->read(block, buffer, count)) {
    failing_ = datafile;
    return kShortRead;
  }
  // Counted after a complete read; runs from the helper thread are counted by readExtent.
  blocksRead_ += count;
  return kBlock;
}

int OracleBlockScanner::readHeader(uint32_t file, uint32_t block) {
  return readBlocks(file, block, 1, header_.data());
}

// Reads the limits of the scan from the header block: hwmExtent_ is the index of the last extent
// to read, counted over all maps of the segment, and hwmBlocks_ the number of blocks to read in
// it. mapBounds and extentLength depend on both, so this must succeed before they are called.
bool OracleBlockScanner::validateSegmentHeaderBlock() {
  const unsigned char type = header_[0];
  if (type == 0x23) {
    throwRuntimeExceptionWithStatus("false", kOracleBlockScannerSource,
                                    "Oci8DirectReadSqlStatement::validateSegmentHeaderBlock_1");
  }
  if (type != 0x10 && type != 0x11) return false;
  hwmExtent_ = u32(&header_[48]);
  hwmBlocks_ = u32(&header_[52]);
  mapOffset_ = extentMapTable();
  return true;
}

bool OracleBlockScanner::isExtentMapBlock() const {
  return header_[0] == 0x12 || header_[0] == 0x24;
}

uint32_t OracleBlockScanner::extentMapTable() const {
  // The table of extents starts further back in a segment header, which holds other data first,
  // than in a pure map block.
  return header_[0] == 0x10 || header_[0] == 0x11 ? 92 : 20;
}

void OracleBlockScanner::mapBounds(uint32_t& count, uint32_t& next) const {
  count = u32(&header_[mapOffset_]);
  next = u32(&header_[mapOffset_ + 4]);
  // Entries that would lie past the block are not extents of this map.
  const uint32_t room = (static_cast<uint32_t>(segment().getBlockSize()) - mapOffset_ - 16) / 8;
  count = std::min(count, room);
  // Cuts the map off after the last extent to read and drops the link to the next map. With
  // hwmExtent_ 5, four earlier extents and 10 entries, the count becomes 5 - 4 + 1 = 2. The sum is
  // formed in 64 bits so that a large value cannot wrap.
  if (static_cast<uint64_t>(count) + earlierExtents_ >= static_cast<uint64_t>(hwmExtent_) + 1) {
    count = hwmExtent_ >= earlierExtents_ ? hwmExtent_ - earlierExtents_ + 1 : 0;
    next = 0;
  }
}

uint32_t OracleBlockScanner::extentAddress(uint32_t k) const {
  return u32(&header_[mapOffset_ + 16 + 8 * k]);
}

uint32_t OracleBlockScanner::extentLength(uint32_t k) const {
  // The last extent is read only as far as hwmBlocks_, whatever length its entry gives.
  if (k + earlierExtents_ == hwmExtent_) return hwmBlocks_;
  return u32(&header_[mapOffset_ + 16 + 8 * k + 4]);
}

uint32_t OracleBlockScanner::blocksPerBuffer() const {
  return static_cast<uint32_t>(read_.size()) / static_cast<uint32_t>(segment().getBlockSize());
}

int OracleBlockScanner::readExtent() {
  uint32_t file = 0;
  uint32_t first = 0;
  splitBlockAddress(extentAddress(extentIndex_), segment().isBigfile(), file, first);
  // Takes the rest of the extent or as much as the buffer holds. With room for 128 blocks, an
  // extent of 200 is read as 128 and then 72. The caller has made sure that blocksOfExtent_ is
  // below the extent's length, or the subtraction would wrap.
  const uint32_t count = std::min(extentLength(extentIndex_) - blocksOfExtent_, blocksPerBuffer());
  bufferFile_ = file;
  bufferAddress_ = first + blocksOfExtent_;
  if (takeReadAhead(file, bufferAddress_, count)) {
    blocksRead_ += count;
  } else {
    const int status = readBlocks(file, bufferAddress_, count, read_.data());
    if (status != kBlock) return status;
  }
  blocksInBuffer_ = count;
  blockIndex_ = 0;
  // Comes after blocksInBuffer_ is set, since the next run is worked out from it.
  startReadAhead();
  return kBlock;
}

// Predicts the run that the next readExtent will want: the rest of this extent, or the start of
// the one after it. The arithmetic has to mirror readExtent, because takeReadAhead accepts only a
// run with the same file, block and count.
void OracleBlockScanner::startReadAhead() {
  uint32_t count = 0;
  uint32_t next = 0;
  mapBounds(count, next);
  uint32_t extent = extentIndex_;
  uint32_t done = blocksOfExtent_ + blocksInBuffer_;
  if (done >= extentLength(extent)) {
    ++extent;
    done = 0;
  }
  // A run behind another map block or in the next segment is read when it is reached.
  if (extent >= count) return;
  const uint32_t length = std::min(extentLength(extent) - done, blocksPerBuffer());
  if (length == 0) return;
  uint32_t file = 0;
  uint32_t first = 0;
  splitBlockAddress(extentAddress(extent), segment().isBigfile(), file, first);
  OracleDatafile* datafile = nullptr;
  if (findDatafile(file, datafile) != kBlock) {
    // Reported when the scan reaches the run.
    failing_ = nullptr;
    return;
  }
  // Made with the same size as read_, since the two buffers are swapped when a run is taken.
  if (!ahead_) ahead_ = std::make_unique<ReadAhead>(read_.size());
  ahead_->ask(datafile, file, first + done, length);
}

bool OracleBlockScanner::takeReadAhead(uint32_t file, uint32_t block, uint32_t count) {
  if (!ahead_ || !ahead_->outstanding) return false;
  // Waits even when the run turns out not to be the wanted one: the thread must be done with the
  // buffer and the request before either is used again.
  const bool whole = ahead_->await();
  const ReadAhead::Run& run = ahead_->asked;
  OracleDatafile* datafile = nullptr;
  if (!whole || run.file != file || run.block != block || run.count != count ||
      findDatafile(file, datafile) != kBlock || datafile != run.datafile) {
    // A failed read is read again here, which reports it.
    failing_ = nullptr;
    return false;
  }
  // The filled buffer becomes the one scanned, and the used one is left for the next request,
  // without copying blocks. Pointers into the old buffer must no longer be used from here on.
  read_.swap(ahead_->buffer);
  return true;
}

int OracleBlockScanner::nextBlock(const unsigned char*& block) {
  block = nullptr;
  // A value of -1 means that the scan has not begun. After the last segment seg_ stays past the
  // end, so further calls return kEnd again.
  if (seg_ == -1) {
    if (segments_->empty()) return kEnd;
    seg_ = 0;
    const int status = readHeader(static_cast<uint32_t>(segment().getRelativeFileNumber()),
                                  static_cast<uint32_t>(segment().getHeaderBlock()));
    if (status != kBlock) return status;
    if (!validateSegmentHeaderBlock()) {
      errorType_ = 1;
      errorData_ = makeBlockAddress(static_cast<uint32_t>(segment().getRelativeFileNumber()),
                                    static_cast<uint32_t>(segment().getHeaderBlock()),
                                    segment().isBigfile());
      return kBadMap;
    }
    // With the index at -1 and no blocks in the buffer, the increment below finds nothing left and
    // falls through to the search for the first extent.
    blockIndex_ = -1;
    blocksOfExtent_ = 0;
    extentIndex_ = 0;
    earlierExtents_ = 0;
    blocksInBuffer_ = 0;
  } else if (seg_ >= static_cast<int32_t>(segments_->size())) {
    return kEnd;
  }
  const auto blockSize = static_cast<size_t>(segment().getBlockSize());
  ++blockIndex_;
  if (blockIndex_ < static_cast<int64_t>(blocksInBuffer_)) {
    block = read_.data() + static_cast<size_t>(blockIndex_) * blockSize;
    return kBlock;
  }
  // The buffer is used up: more of this extent, the next extent, the next map, the next
  // segment.
  blocksOfExtent_ += blocksInBuffer_;
  blocksInBuffer_ = 0;
  blockIndex_ = -1;
  // Looks for the next unread block without reading data. It leaves by the break when the current
  // extent has blocks left; extents of length 0 are stepped over. After a new map or segment
  // header has been read, the bounds are worked out afresh at the top.
  for (;;) {
    uint32_t count = 0;
    uint32_t next = 0;
    mapBounds(count, next);
    if (extentIndex_ < count && blocksOfExtent_ < extentLength(extentIndex_)) break;
    blocksOfExtent_ = 0;
    ++extentIndex_;
    if (extentIndex_ < count) continue;
    // extentIndex_ restarts with each map while hwmExtent_ counts over the segment, so the extents
    // gone by are added up: after a first map of 10, entry 0 of the next map is extent 10.
    earlierExtents_ += extentIndex_;
    extentIndex_ = 0;
    if (next != 0) {
      uint32_t file = 0;
      uint32_t number = 0;
      splitBlockAddress(next, segment().isBigfile(), file, number);
      const int status = readHeader(file, number);
      if (status != kBlock) return status;
      if (!isExtentMapBlock()) {
        errorType_ = 2;
        errorData_ = next;
        return kBadMap;
      }
      mapOffset_ = extentMapTable();
      continue;
    }
    ++seg_;
    // The extent limit is counted per segment, so the sum starts again; the new header then
    // replaces hwmExtent_, hwmBlocks_ and mapOffset_.
    earlierExtents_ = 0;
    if (seg_ >= static_cast<int32_t>(segments_->size())) return kEnd;
    const int status = readHeader(static_cast<uint32_t>(segment().getRelativeFileNumber()),
                                  static_cast<uint32_t>(segment().getHeaderBlock()));
    if (status != kBlock) return status;
    if (!validateSegmentHeaderBlock()) {
      errorType_ = 1;
      errorData_ = makeBlockAddress(static_cast<uint32_t>(segment().getRelativeFileNumber()),
                                    static_cast<uint32_t>(segment().getHeaderBlock()),
                                    segment().isBigfile());
      return kBadMap;
    }
  }
  const int status = readExtent();
  if (status != kBlock) return status;
  block = read_.data();
  return kBlock;
}

int OracleBlockScanner::nextDataBlock(const unsigned char*& block) {
  for (;;) {
    const int status = nextBlock(block);
    // Errors and the end leave the loop before block[0] is read, as block is null then; blocks of
    // other types are skipped.
    if (status != kBlock || block[0] == kDataBlock) return status;
  }
}

uint32_t OracleBlockScanner::dataHeader(const unsigned char* block) const {
  const uint32_t size = static_cast<uint32_t>(segment().getBlockSize());
  if (size < 64) return 0;
  // The row header follows a list of 24-byte entries whose count is byte 36. Two entries give 44 +
  // 48 = 92, or 100 with automatic segment space management. A result of 0 says that the 18 bytes
  // in front of the row directory do not fit into the block.
  const uint32_t header = 44 + 24 * static_cast<uint32_t>(block[36]) +
                          (segment().usesAutoSegmentSpaceManagement() ? 8 : 0);
  return header + 18 <= size ? header : 0;
}

int OracleBlockScanner::badBlock(uint32_t address) {
  errorType_ = 3;
  errorData_ = address;
  return kBadBlock;
}

int OracleBlockScanner::openDataBlock(const unsigned char* block) {
  block_ = block;
  // Cleared before the checks, so that a block found bad offers no rows to the walkers.
  rowCount_ = 0;
  readablePast_ = 0;
  blockSize_ = static_cast<uint32_t>(segment().getBlockSize());
  dataHeader_ = dataHeader(block);
  if (dataHeader_ == 0) return badBlock(currentAddress());
  const uint32_t rows = u16(block + dataHeader_ + 2) == 0 ? 0 : u16(block + dataHeader_ + 16);
  // The directory holds 2 bytes per row and must end inside the block: 100 rows need 18 + 200
  // bytes from the row header on.
  if (dataHeader_ + 18 + 2 * rows > blockSize_) return badBlock(currentAddress());
  rowCount_ = rows;
  directory_ = block + dataHeader_ + 18;
  // Directory entries count from the row header, so one below the directory's end, 218 for 100
  // rows, cannot point at a row and is treated as an empty slot.
  firstEntry_ = static_cast<int32_t>(18 + 2 * rows);
  entryLimit_ = blockSize_ - dataHeader_;
  rowBase_ = block + dataHeader_;
  const auto at = reinterpret_cast<uintptr_t>(block);
  const auto buffer = reinterpret_cast<uintptr_t>(read_.data());
  const uintptr_t end = buffer + read_.size();
  // Tells how many bytes after the block can still be read: the rest of the read buffer plus its
  // slack. A block that lies outside the read buffer gets 0.
  readablePast_ = at >= buffer && at + blockSize_ <= end
                      ? static_cast<uint32_t>(end - at - blockSize_) + kReadSlack
                      : 0;
  return kBlock;
}

// Walks the directory from row r and hands rows that lie whole in the block to the sink. Entries
// without a row to report are skipped; at a row it cannot handle, or that the sink refuses, it
// stops with r on that row, so the caller can treat it otherwise or go on later. N fixes the
// number of columns at compile time; 0 means that positions gives it.
template <uint32_t N, class Sink>
uint32_t OracleBlockScanner::walkPlainRows(uint32_t& r, uint32_t positions, Sink& sink) const {
  // The opened block in locals: a store through the sink could otherwise alias the members
  // and make the compiler read them again for every row.
  const uint32_t wanted = N != 0 ? N : positions;
  const unsigned char* const b = block_;
  const unsigned char* const directory = directory_;
  const uint32_t size = blockSize_;
  const uint32_t header = dataHeader_;
  const int32_t first = firstEntry_;
  const uint32_t count = rowCount_;
  // An entry's row head (3 bytes) lies in the block when entry - first < span.
  const uint32_t span = entryLimit_ >= static_cast<uint32_t>(first) + 3
                            ? entryLimit_ - 2 - static_cast<uint32_t>(first)
                            : 0;
  // A column moves on at most 256 bytes (a length byte of 0xFF and 255 bytes): the length
  // bytes of a row starting below `checkedFrom` lie in the block whatever they hold, and only
  // its end is checked; nearer the block's end every column is.
  const uint64_t reach = wanted == 0 ? 0 : 256ull * (wanted - 1);
  // Three columns give a reach of 512, so in a block of 8192 bytes rows starting below 7680 take
  // the quick path: from 7679 the third length byte lies at 8191 at the latest.
  const uint32_t checkedFrom = reach < size ? size - static_cast<uint32_t>(reach) : 0;
  uint32_t taken = 0;
  uint32_t i = r;
  // The block after this one in the read buffer, asked for 40 bytes further a row while this
  // one is worked through (an address past the buffer is never read: a prefetch cannot fault).
  uintptr_t following = reinterpret_cast<uintptr_t>(b) + size;
  for (; i < count && sink.hasRoom(); ++i, following += 40) {
    __builtin_prefetch(reinterpret_cast<const void*>(following));
    int16_t entry = 0;
    std::memcpy(&entry, directory + 2 * i, 2);
    if (entry < first) continue;  // no row
    if (static_cast<uint32_t>(entry - first) >= span) break;
    const uint32_t offset = header + static_cast<uint32_t>(entry);
    const unsigned char flag = b[offset];
    // A head piece, first and last, no column continued: the plain row.
    if ((flag & 0x3F) != 0x2C) {
      // Flag 0x3C has bit 0x10 and is skipped; 0x28, a first piece with more to follow, stops the
      // walk. A flag without 0x08, such as 0x20, is skipped too, since a migrated row is picked up
      // where its data piece lies.
      if ((flag & 0x18) != 0x08) continue;  // deleted, or not a row's first piece
      break;
    }
    // A row with fewer columns than wanted is left to readPiecedRow, which marks the missing ones
    // as not present.
    if (b[offset + 2] < wanted) break;
    const uint32_t start = offset + 3;
    uint32_t p = start;
    uint32_t* const columns = Sink::kWantsColumns ? sink.nextColumns() : nullptr;
    if (start < checkedFrom) {
      // A length byte of 0xFE or 0xFF (a null or a long column) sets bit 8 of length + 2.
      uint32_t unplain = 0;
      for (uint32_t c = 0; c < wanted; ++c) {
        if constexpr (Sink::kWantsColumns) columns[c] = p;
        const uint32_t length = b[p];
        // Gathers the test over the columns instead of branching at each: 0xFD + 2 is 0xFF and
        // leaves bit 8 clear, 0xFE + 2 is 0x100 and sets it.
        unplain |= length + 2;
        p += 1 + length;
      }
      if ((unplain & 0x100) != 0 || p > size) break;
    } else {
      uint32_t c = 0;
      // p == size would put a length byte outside the block.
      for (; c < wanted && p < size && b[p] < 0xFE; ++c) {
        if constexpr (Sink::kWantsColumns) columns[c] = p;
        p += 1u + b[p];
      }
      if (c < wanted || p > size) break;
    }
    // A refusal leaves i on this row, so it is neither counted nor lost; column offsets already
    // noted for it are overwritten by the next attempt.
    if (!sink.take(i, start, p)) break;
    ++taken;
  }
  r = i;
  return taken;
}

namespace {

// Copies each row's bytes to the stage area while there is room.
struct StageSink {
  static constexpr bool kWantsColumns = false;
  bool hasRoom() const { return true; }
  uint32_t* nextColumns() { return nullptr; }
  bool take(uint32_t, uint32_t start, uint32_t end) {
    const uint32_t length = end - start;
    // used does not exceed room, so the subtraction cannot wrap.
    if (length > room - used) return false;
    unsigned char* const out = to + used;
    // True for lengths 16 to 32, as shorter ones wrap to a large unsigned number. Two overlapping
    // moves of 16 bytes then cover the row: for length 20, bytes 0 to 15 and 4 to 19.
    if (length - 16 <= 16) {
      std::memcpy(out, b + start, 16);
      std::memcpy(out + length - 16, b + start + length - 16, 16);
    } else {
      copyRowBytes(out, b + start, length);
    }
    used += length;
    return true;
  }
  const unsigned char* b;
  unsigned char* to;
  uint32_t room;
  uint32_t used;
};

// Notes each row's columns and directory index while there is room.
struct PlaceSink {
  static constexpr bool kWantsColumns = true;
  bool hasRoom() const { return count < most; }
  // The offsets lie row after row: with three positions, the fifth row starts at element 12.
  uint32_t* nextColumns() { return columns + count * positions; }
  bool take(uint32_t index, uint32_t, uint32_t) {
    indexes[count] = index;
    ++count;
    return true;
  }
  uint32_t* columns;
  uint32_t* indexes;
  uint32_t positions;
  uint32_t most;
  uint32_t count;
};

}  // namespace

template <class Sink>
uint32_t OracleBlockScanner::walkAnyPlainRows(uint32_t& r, uint32_t positions, Sink& sink) const {
  // One to four columns get a walker of their own with a constant loop count; other counts use the
  // general one.
  switch (positions) {
    case 1:
      return walkPlainRows<1>(r, positions, sink);
    case 2:
      return walkPlainRows<2>(r, positions, sink);
    case 3:
      return walkPlainRows<3>(r, positions, sink);
    case 4:
      return walkPlainRows<4>(r, positions, sink);
    default:
      return walkPlainRows<0>(r, positions, sink);
  }
}

// Packs the rows without gaps, from the first column's length byte to the end of the last wanted
// column. Returns the bytes written and gives the row count through rows; r moves on as in
// walkPlainRows, also when the room runs out.
uint32_t OracleBlockScanner::copyPlainRows(uint32_t& r, uint32_t positions, unsigned char* to,
                                           uint32_t room, uint32_t& rows) const {
  StageSink sink{block_, to, room, 0};
  rows = walkAnyPlainRows(r, positions, sink);
  return sink.used;
}

// Notes for each row the offsets of its columns' length bytes in the opened block, and its
// directory index. columns needs room for most times positions values.
uint32_t OracleBlockScanner::findPlainRows(uint32_t& r, uint32_t positions, uint32_t* columns,
                                           uint32_t* indexes, uint32_t most) const {
  PlaceSink sink{columns, indexes, positions, most, 0};
  return walkAnyPlainRows(r, positions, sink);
}

uint32_t OracleBlockScanner::currentAddress() const {
  return makeBlockAddress(bufferFile_,
                          bufferAddress_ + static_cast<uint32_t>(std::max<int64_t>(blockIndex_, 0)),
                          segment().isBigfile());
}

int OracleBlockScanner::badRow(Row& row) {
  row.columns = 0;
  return badBlock(currentAddress());
}

// Gathers the columns 0 to lastColumn of a row from one or more pieces. Values that lie in the
// opened block are pointed to there; split ones and those from chained blocks are copied into
// pieces_, which the next call reuses, so the row's pointers hold only until then.
int OracleBlockScanner::readPiecedRow(uint32_t offset, uint32_t lastColumn, Row& row) {
  const uint32_t positions = lastColumn + 1;
  if (row.value.size() < positions) {
    row.value.resize(positions);
    row.length.resize(positions);
    row.present.resize(positions);
  }
  if (pieces_.size() < positions) pieces_.resize(positions);
  const unsigned char** const values = row.value.data();
  uint32_t* const lengths = row.length.data();
  unsigned char* const present = row.present.data();
  row.columns = 0;
  const uint32_t size = blockSize_;
  const unsigned char* b = block_;
  // Columns that the row does not reach stay marked as not present; their value and length are
  // leftovers of an earlier row.
  for (uint32_t c = 0; c < positions; ++c) present[c] = 0;
  // The address of the block b lies in: the opened block's is worked out only for a report.
  uint32_t chainedAddress = 0;
  const auto badBlockOfRow = [&] { return badBlock(b == block_ ? currentAddress() : chainedAddress); };
  uint32_t i = 0;
  int followed = 0;
  bool splitOpen = false;  // column i continues from the previous piece
  for (;;) {
    if (offset + 3 > size) return badBlockOfRow();
    const unsigned char flag = b[offset];
    const uint32_t count = b[offset + 2];
    uint32_t p = offset + 3;
    if ((flag & 0x28) == 0x08) p += 6;  // a migrated row's data piece: its head's address
    const unsigned char* next = nullptr;
    // Without bit 0x04 the row goes on elsewhere, and six bytes with the address of the next piece
    // stand before the columns.
    if ((flag & 0x04) == 0) {
      if (p + 6 > size) return badBlockOfRow();
      next = b + p;
      p += 6;
    }
    const bool splitLast = (flag & 0x01) != 0;
    bool stopped = false;
    for (uint32_t c = 0; c < count; ++c) {
      if (p >= size) return badBlockOfRow();
      uint32_t length = b[p];
      bool isNull = false;
      if (length == 0xFF) {
        isNull = true;
        length = 0;
        p += 1;
      } else if (length == 0xFE) {
        if (p + 3 > size) return badBlockOfRow();
        // A long column has its length in two bytes, low byte first: 0x2C and 0x01 give 44 + 256 =
        // 300.
        length = b[p + 1] + 256u * b[p + 2];
        p += 3;
      } else {
        p += 1;
      }
      if (p + length > size) return badBlockOfRow();
      const bool lastOfPiece = c + 1 == count;
      if (i < positions) {
        std::string& gathered = pieces_[i];
        if (lastOfPiece && splitLast) {
          // Continues in the next piece: gathered, stored when it is whole.
          if (!splitOpen) gathered.clear();
          gathered.append(reinterpret_cast<const char*>(b + p), length);
          splitOpen = true;
          p += length;
          break;
        }
        // Bytes from a chained block must be copied, because the next piece is read into the same
        // buffer. The strings do not move afterwards, as pieces_ was sized before the loop.
        if (splitOpen || followed > 0) {
          if (!splitOpen) gathered.clear();
          gathered.append(reinterpret_cast<const char*>(b + p), length);
          values[i] = reinterpret_cast<const unsigned char*>(gathered.data());
          lengths[i] = static_cast<uint32_t>(gathered.size());
          // A null that ends a split column adds no bytes, but the column still counts as present
          // because of its earlier part.
          present[i] = isNull && !splitOpen ? 0 : 1;
        } else {
          values[i] = b + p;
          lengths[i] = length;
          present[i] = isNull ? 0 : 1;
        }
      } else if (lastOfPiece && splitLast) {
        p += length;
        break;
      }
      splitOpen = false;
      p += length;
      ++i;
      // Stops once the last wanted column is complete, so further pieces are not read.
      if (i > lastColumn) {
        stopped = true;
        break;
      }
    }
    row.columns = std::min(i, positions);
    if (stopped || next == nullptr) return kBlock;
    // The next piece: another block (read into the chained buffer) and its row.
    if (++followed > kMaxPieces) return badBlockOfRow();
    const int status = readChainedPiece(next, chainedAddress, offset);
    if (status != kBlock) return status;
    b = chained_.data();
  }
}

int OracleBlockScanner::readChainedPiece(const unsigned char* next, uint32_t& address,
                                         uint32_t& offset) {
  // next may point into chained_ itself, so address and row number are taken out before the read
  // overwrites them. They are stored high byte first: 01 00 00 83 00 07 means address 0x01000083,
  // row 7.
  address = (static_cast<uint32_t>(next[0]) << 24) | (static_cast<uint32_t>(next[1]) << 16) |
            (static_cast<uint32_t>(next[2]) << 8) | next[3];
  const uint32_t number = static_cast<uint32_t>(next[4]) * 256u + next[5];
  uint32_t file = 0;
  uint32_t blockNumber = 0;
  splitBlockAddress(address, segment().isBigfile(), file, blockNumber);
  // Uses a buffer of its own, so the opened block and its directory stay valid while a row is
  // followed.
  const int status = readBlocks(file, blockNumber, 1, chained_.data());
  if (status != kBlock) return status;
  const unsigned char* b = chained_.data();
  const auto size = static_cast<uint32_t>(segment().getBlockSize());
  const uint32_t header = dataHeader(b);
  if (b[0] != kDataBlock || header == 0) return badBlock(address);
  const uint32_t rows = u16(b + header + 2) == 0 ? 0 : u16(b + header + 16);
  // The same bounds as in openDataBlock, applied to the chained block, plus the row number from
  // the address. Whether the row's head fits is checked by readPiecedRow at the top of its loop.
  if (number >= rows || header + 18 + 2 * rows > size) return badBlock(address);
  int16_t entry = 0;
  std::memcpy(&entry, b + header + 18 + 2 * number, 2);
  if (entry < static_cast<int32_t>(18 + 2 * rows)) return badBlock(address);
  offset = header + static_cast<uint32_t>(entry);
  return kBlock;
}
