// Input reads and the end of an input.
//
// Reads are file requests started inline (or by the file's I/O worker) and checked here. A read
// interrupted by a signal is not an end of file: the read routine reads again, and a request that
// still comes back interrupted is started again from where it stopped, so the rest of the input
// is never lost.
#include "engine/records/vhfrchk.h"

#include <errno.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlist.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/records/vhrecmsg.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/fields/RecordInstance.h"
#include "engine/conversions/vhvalsvc2.h"
#include "engine/records/vhblksz.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfreq.h"
#include "engine/records/vhfstreq.h"
#include "engine/sort/vhmpptype.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"

namespace {

constexpr int kMsgIoFailed = 184;

}  // namespace

// The open runs inside an error frame whose recovery step only drops the pending messages and sets
// a flag. The replacement message is raised after the guard has returned, so this function's own
// frame does not catch it. On a failure that reaches the recovery step, *file is still null.
void vh_open_input_file(FileDefinition* definition, EngineFile** file) {
  ErrorFrame frame{};
  *file = nullptr;
  bool failed = false;
  vherrframe_guard(
      frame,
      [](ErrorFrame*, int*) {
        // The first pending message decides: 77 and 20 are declined here and so are not replaced
        // by 204 or 2257; any other failure, or none pending, jumps to the recovery step.
        const MessageRecord* first = vhmsg_first_pending();
        return first != nullptr && (first->number == 77 || first->number == 20) ? kFrameDecline
                                                                                 : kFrameJump;
      },
      nullptr,
      [&] {
        definition->startPosition = 0;
        // An input is only read: the permission bits completion found are no open mode here.
        definition->access = kAccessRead;
        if (definition->objectIo != nullptr) {
          *file = vh_new_object_reader(definition);
        } else {
          *file = static_cast<EngineFile*>(vhfile_open(definition));
        }
      },
      [&] {
        // The open's own message (with its system error) goes; the input's message, raised
        // once this frame is gone, says which data file could not be opened.
        vhmsg_discard_pending();
        failed = true;
      });
  if (!failed) return;
  if (definition->remoteName != nullptr) {
    vhperr_raise(2257, 1024, 2, kInsertText, definition->path, definition->pathLength,
                 kInsertText, definition->remoteName, definition->remoteNameLength);
  }
  vhperr_raise(204, 1024, 1, kInsertText, definition->path, definition->pathLength);
}

EngineFile* vh_new_object_reader(FileDefinition*) {
  vh_raise_not_built("not built: object readers of files");
}

// Positions count bytes from 1 and are held as doubles. Unit 0 means "go on where the last request
// ended"; any other unit is a block number from 1. With a block size of 4096, unit 3 starts at 2 x
// 4096 + 1 = 8193.
void vh_fill_read_request(EngineFile* file, uint64_t unit, uint64_t length, char* data,
                          int32_t kind, FileRequest* request) {
  request->file = file;
  request->position = unit != 0 ? static_cast<double>(unit - 1) * vh_block_size() + 1.0
                                : file->nextPosition;
  request->data = data;
  request->length = length;
  request->kind = kind;
  request->bytesDone = 0;
  request->status = 0;
  request->systemError = 0;
  // The next position moves by the length asked for, before anything is read, so a following
  // request with unit 0 can be prepared without waiting for this one.
  file->nextPosition = request->position + static_cast<double>(length);
}

// Makes, fills and starts a request in one step. The caller hands the result to vhfrchk, which
// frees it.
void vhfrchk_new_reader(EngineFile* file, uint64_t unit, uint64_t length, char* data,
                        int32_t kind, FileRequest** request) {
  FileRequest* made = vhfile_new_request();
  vh_fill_read_request(file, unit, length, data, kind, made);
  vhfile_start_request(made);
  *request = made;
}

// Finishes a started read and frees its request whatever the outcome. It returns only for
// kRequestDone and kRequestEndOfFile, both of which may come with bytes; every other status ends
// in a raised message. *units is the number of the block holding the last byte read.
int vhfrchk(FileRequest** handle, uint64_t* bytesDone, double* units) {
  FileRequest* request = *handle;
  vhfile_request_taken(request);
  while (request->status == kRequestReadError && request->systemError == EINTR) {
    // An interrupted read is no end of file: it goes on from the bytes it has done.
    request->status = 0;
    // Only the status and the error are reset. The byte count and the position stay, since the
    // restarted request needs them to continue.
    request->systemError = 0;
    vhfile_start_request(request);
    vhfile_request_taken(request);
  }
  // The file, the status and later the error are taken out of the request because it is freed
  // before the messages below are raised.
  const EngineFile* file = request->file;
  const int status = request->status;
  if (status == kRequestDone || status == kRequestEndOfFile) {
    *bytesDone = request->bytesDone;
    // The 1-based number of the last byte done. From position 1 with a block size of 4096, 5000
    // bytes give last = 5000 and 2 units after rounding up; 0 bytes give last = 0 and 0 units.
    const double last = request->position + static_cast<double>(request->bytesDone) - 1.0;
    const double unit = vh_block_size();
    // A block number beyond 2 to the power 64 no longer fits a 64-bit unit, so it counts as an
    // internal error.
    if (last / unit > std::ldexp(1.0, 64)) reportInternalError("modules/vhfrchk", 288);
    *units = std::ceil(last / unit);
    vh_free_request(handle);
    return status;
  }
  const int32_t error = request->systemError;
  vh_free_request(handle);
  if (status == kRequestIoError) {
    vhperr_raise(kMsgIoFailed, 1024, 2, kInsertText, file->path, file->pathLength,
                 kInsertSystemError, &error, 4);
  }
  if (status == 3105) vh_raise_not_built("not built: compressed work files");
  // Any status left over is itself the number of the message to raise; the system error is added
  // only when there is one.
  if (error != 0) {
    vhperr_raise(status, 1024, 2, kInsertText, file->path, file->pathLength, kInsertSystemError,
                 &error, 4);
  }
  vhperr_raise(status, 1024, 1, kInsertText, file->path, file->pathLength);
}

// Does a single sequential read into the free tail behind the bytes already held. The fill must
// not exceed the size, because the difference is turned into an unsigned length. The bytes done
// are counted even when the status is end of file.
int vh_fill_buffer(EngineFile* file, InputBuffer* buffer) {
  FileRequest* request = nullptr;
  vhfrchk_new_reader(file, 0, static_cast<uint64_t>(buffer->size - buffer->fill),
                     buffer->start + buffer->fill, kRequestRead, &request);
  uint64_t done = 0;
  double units = 0;
  const int status = vhfrchk(&request, &done, &units);
  buffer->fill += static_cast<int64_t>(done);
  return status;
}

// Moves the unfinished record at the cursor to the front of the buffer and reads behind it until
// the buffer is full or the input ends. Pointers into the old contents are invalid afterwards. A
// buffer already filled by the carried bytes gets no read and returns kRequestDone.
int vh_refill_buffer(EngineFile* file, InputBuffer* buffer, int32_t alignment) {
  const int64_t carried = buffer->unconsumed;
  int64_t offset = 0;
  if (carried > 0) {
    // The unfinished record ends on an alignment boundary so the read behind it stays aligned.
    const int64_t aligned = (carried + alignment - 1) / alignment * alignment;
    // With 10 bytes carried and an alignment of 8, aligned is 16 and offset is 6: the record lies
    // in bytes 6 to 15 and the read starts at 16.
    offset = aligned - carried;
    // Aligning would leave no room to read, so the record goes to the very start instead. With
    // size 16, 10 carried bytes and alignment 16, this frees 6 bytes.
    if (aligned >= buffer->size) offset = 0;
    // The old and new places can overlap, which memcpy does not allow.
    std::memmove(buffer->start + offset, buffer->cursor, static_cast<size_t>(carried));
  }
  buffer->cursor = buffer->start + offset;
  buffer->fill = offset + carried;
  int status = kRequestDone;
  while (buffer->fill < buffer->size && status == kRequestDone) {
    const int64_t before = buffer->fill;
    status = vh_fill_buffer(file, buffer);
    // A read that adds nothing while reporting kRequestDone would otherwise repeat forever.
    if (buffer->fill == before) break;
  }
  // The skipped bytes before the cursor are not data, so the count covers the carried bytes plus
  // the newly read ones.
  buffer->unconsumed = buffer->fill - offset;
  buffer->consumed = 0;
  return status;
}

// Walks the list of started requests and drops those of this file; requests of other files stay
// untouched.
void vh_cancel_file_requests(EngineFile* file) {
  EngineList* started = vh_get_io_package();
  EngineListNode* node = vhlist_first(started);
  while (node != nullptr) {
    // The successor is fetched first because the current node may be deleted below.
    EngineListNode* next = vhlist_next(started, node);
    auto* request = static_cast<FileRequest*>(node->item);
    if (request->file == file) {
      vhlsdel(started, node);
      // The node is gone by now, so the request must not keep pointing at it when it is freed.
      request->listElement = nullptr;
      vh_free_request(&request);
    }
    node = next;
  }
}

// The sorter, merger and phase 3 roles take the length from the shared settings, which must exist
// by then. Other roles work it out from the input's format, with the extras for an extension or a
// length word added after the rounding.
int64_t vh_input_longest_record(const RecLevelProcInfo* info) {
  const int role = vh_get_mpp_type();
  if (role == kMppSorter || role == kMppMerger || role == kMppPhase3Processor) {
    const RecordProcessingSettings* settings = vhrpini_get_settings();
    if (settings == nullptr) vhinterr("SMRECLN", 2);
    return settings->maximumRecordLength;
  }
  switch (info->code) {
    case kLevelInputFixed: {
      const auto* format = static_cast<const FixedInputFormat*>(info->format);
      return vh_round_to_alignment(format->prefixLength + format->recordLength, format->alignment) +
             (format->relativeExtension != nullptr ? 1 : 0);
    }
    case kLevelInputStream: {
      const auto* format = static_cast<const StreamInputFormat*>(info->format);
      return vh_round_to_alignment(static_cast<int64_t>(format->maxLength) + 2, format->alignment);
    }
    case kLevelInputVariable: {
      const auto* format = static_cast<const VariableInputFormat*>(info->format);
      int64_t longest = vh_round_to_alignment(static_cast<int64_t>(format->prefixLength) +
                                                  format->countedHeaderBytes + format->maxLength,
                                              format->alignment);
      if (format->relativeExtension != nullptr) longest += 1;
      if (format->mvs != nullptr) return longest + 4;
      // A native length word stands both before and after the record, as VHREPAIR writes it, hence
      // 4 + 4 bytes.
      return longest + (format->nativeLengthWord != 0 ? 8 : 2);
    }
    default:
      vhinterr("SMRECLN", 1);
  }
}

// Handles bytes left over when an input ends inside a record. Fixed and variable inputs get at
// most a message and deliver nothing; a stream input's rest is completed by VHREPAIR and handed
// back. A stream rest that is to be reported needs a record, as vhCompleteLastRecord stops on
// null.
void vhlrinc(RecordInstance* record, ValueEvaluationState*, const char* remaining,
             int64_t remainingLength, char** data, int64_t* length, RecLevelProcInfo* source) {
  *data = nullptr;
  *length = 0;
  const char* name = record != nullptr && record->sourceName != nullptr ? record->sourceName : "";
  const int32_t nameLength = record != nullptr ? record->sourceNameLength : 0;
  switch (source->code) {
    case kLevelInputFixed:
      if (vhmorsl(source) != 0) vhperr(985, 32, nullptr, 1, kInsertText, name, nameLength);
      return;
    case kLevelInputVariable:
      if (vhmorsl(source) != 0) vhperr(986, 32, nullptr, 1, kInsertText, name, nameLength);
      return;
    case kLevelInputStream: {
      const auto* format = static_cast<const StreamInputFormat*>(source->format);
      // A carriage return as the last character still waits for its line feed.
      const int64_t w = format->width > 1 ? format->width : 1;
      // Entry 3 of the terminators is the carriage return and entry 0 the line feed. A rest such
      // as "abc" plus carriage return therefore gets no incomplete-record message, but the call
      // below still appends the line feed.
      const bool pairStart =
          format->terminatorKind == 4 && format->terminators->count > 3 &&
          remainingLength >= w &&
          std::memcmp(remaining + remainingLength - w, format->terminators->entries + 3 * w,
                      static_cast<size_t>(w)) == 0;
      if (!pairStart && vhmorsl(source) != 0) vhCompleteLastRecord(source, record, remainingLength);
      VHREPAIR(source, remaining, remainingLength, data, length);
      return;
    }
    default:
      vhinterr("VHLRINC", 1);
  }
}

// Reports a stream input that ended without a terminator. There are two occasions: bytes are left
// over, or an over-long record is still being skipped and its carry holds a byte count. With
// neither, nothing is reported.
void vhCompleteLastRecord(RecLevelProcInfo* info, RecordInstance* source, int64_t restLength) {
  if (source == nullptr) vhinterr("vhCompleteLastRecord", 1);
  if (info->code != kLevelInputStream) return;
  OverlongRecordCarry* carry = static_cast<const StreamInputFormat*>(info->format)->carry;
  const bool open = carry != nullptr && carry->bytes > 0;
  if (restLength <= 0 && !open) return;
  const char* name = source->sourceName != nullptr ? source->sourceName : "";
  if (source->joinSide != 0) {
    const int32_t side = source->joinSide;
    vhperr(1906, 32, nullptr, 2, kInsertText, name, source->sourceNameLength, kInsertInteger,
           &side, 4);
  } else {
    vhperr(987, 32, nullptr, 1, kInsertText, name, source->sourceNameLength);
  }
  if (!open) return;
  // The over-long record was delivered cut when it began; its terminator never came.
  vhIssueRecordTruncationMessage(source->joinSide, name, source->sourceNameLength,
                                 carry->maxLength, carry->recordNumber, carry->bytes);
  // Zero marks the over-long record as closed, so another call does not report it again.
  carry->bytes = 0;
}

// Builds a well-formed record from an incomplete one in a new block from vhgtmef; the input bytes
// are not changed. The block is cleared first, so padding is zero. *block stays null when a
// variable record holds too little to rebuild.
void VHREPAIR(RecLevelProcInfo* info, const char* data, int64_t dataLength, char** block,
              int64_t* length) {
  *block = nullptr;
  *length = 0;
  switch (info->code) {
    case kLevelInputFixed: {
      const auto* format = static_cast<const FixedInputFormat*>(info->format);
      const int64_t whole = format->prefixLength + format->recordLength;
      const int64_t size = vh_round_to_alignment(whole, format->alignment);
      auto* made = static_cast<char*>(vhgtmef(size));
      std::memset(made, 0, static_cast<size_t>(size));
      // A short record keeps its bytes and ends in zeros: 7 bytes of a 10-byte record are followed
      // by 3 zeros. Longer data is cut at the record's length.
      std::memcpy(made, data, static_cast<size_t>(dataLength < whole ? dataLength : whole));
      *block = made;
      *length = size;
      return;
    }
    case kLevelInputStream: {
      const auto* format = static_cast<const StreamInputFormat*>(info->format);
      if (format->terminatorKind != 4 && format->terminatorKind != 5) vhinterr("VHREPAIR", 2);
      const int64_t w = format->width > 1 ? format->width : 1;
      const auto* bytes = reinterpret_cast<const uint8_t*>(data);
      const DelimitedScanInfo* delimited = format->delimited;
      // closingOf reads the delimited information without a null check, so it may be called only
      // when this flag is set.
      const bool followEnclosures =
          delimited != nullptr && delimited->noTerminatorsInFields == 0;
      const TerminatorList* terminators = format->terminators;
      const auto same = [&](int64_t at, const uint8_t* character) {
        return std::memcmp(bytes + at, character, static_cast<size_t>(w)) == 0;
      };
      // The closing character of the enclosed value the character at i opens, or null.
      const auto closingOf = [&](int64_t i) -> const uint8_t* {
        // One-byte characters use tables indexed by the byte. Wider ones are compared with each
        // pair, stored as the opening character followed directly by the closing one.
        if (w == 1)
          return delimited->opens[bytes[i]] != 0 ? &delimited->closing[bytes[i]] : nullptr;
        const uint8_t* found = nullptr;  // a later pair with the same opening character wins
        for (int32_t k = 0; k < delimited->pairCount; ++k) {
          const uint8_t* pair = delimited->pairs + 2 * w * k;
          if (same(i, pair)) found = pair + w;
        }
        return found;
      };
      const auto isTerminator = [&](int64_t i) {
        if (w == 1) return terminators->table[bytes[i]] != 0;
        for (int32_t k = 0; k < terminators->count; ++k)
          if (same(i, terminators->entries + w * k)) return true;
        return false;
      };
      const uint8_t* carriageReturn = terminators != nullptr && terminators->count > 3
                                          ? terminators->entries + 3 * w
                                          : nullptr;
      // The first terminator outside an enclosed value ends the record; characters are whole
      // units of the encoding's width.
      int64_t end = -1;
      const uint8_t* closing = nullptr;  // the closing character of the value still open
      for (int64_t i = 0; i + w <= dataLength && end < 0; i += w) {
        if (closing != nullptr) {
          // Inside an enclosed value only its closing character matters; terminators there are
          // data. Where the opening and closing characters are the same, a doubled one closes the
          // value and reopens it at once, so the value goes on.
          if (same(i, closing)) closing = nullptr;
          continue;
        }
        if (followEnclosures) {
          closing = closingOf(i);
          if (closing != nullptr) continue;
        }
        if (format->terminatorKind == 4) {
          if (!isTerminator(i)) continue;
          const bool pairStart = carriageReturn != nullptr && same(i, carriageReturn);
          // A carriage return as the last character waits for its line feed, written below.
          if (pairStart && i + w == dataLength) continue;
          // Carriage return and line feed count as one terminator. In "ab", carriage return, line
          // feed, "cd", the match at i = 2 gives end = 4 with one-byte characters, so the line
          // feed does not begin another record.
          const bool pair =
              pairStart && i + 2 * w <= dataLength && same(i + w, terminators->entries);
          end = i + (pair ? 2 * w : w);
        } else if (format->literalLength > 0 && i + format->literalLength <= dataLength &&
                   std::memcmp(bytes + i, format->literal,
                               static_cast<size_t>(format->literalLength)) == 0) {
          end = i + format->literalLength;
        }
      }
      // The record ends with its terminator; bytes behind it are not copied.
      if (end >= 0) {
        const int64_t size = vh_round_to_alignment(end, format->alignment);
        auto* made = static_cast<char*>(vhgtmef(size));
        std::memset(made, 0, static_cast<size_t>(size));
        std::memcpy(made, data, static_cast<size_t>(end));
        *block = made;
        *length = size;
        return;
      }
      // No terminator: the record is all of the bytes, an open value gets its closing
      // character, then the terminator follows (a literal the data already ends with is written
      // once; the line feed for a set of terminator characters).
      int64_t keep = dataLength;
      const uint8_t* terminator = nullptr;
      int64_t terminatorLength = 0;
      if (format->terminatorKind == 4) {
        terminator = terminators->entries;
        terminatorLength = w;
      } else {
        terminator = format->literal;
        terminatorLength = format->literalLength;
        if (closing == nullptr && keep >= terminatorLength &&
            std::memcmp(data + keep - terminatorLength, terminator,
                        static_cast<size_t>(terminatorLength)) == 0) {
          keep -= terminatorLength;
        }
      }
      // For an opening quote followed by "ab", with one-byte characters and a line feed as
      // terminator, keep is 3 and close is 1. The result is 5 bytes before rounding: the data, the
      // closing quote and the line feed.
      const int64_t close = closing != nullptr ? w : 0;
      const int64_t size =
          vh_round_to_alignment(keep + close + terminatorLength, format->alignment);
      auto* made = static_cast<char*>(vhgtmef(size));
      std::memset(made, 0, static_cast<size_t>(size));
      std::memcpy(made, data, static_cast<size_t>(keep));
      if (close != 0) std::memcpy(made + keep, closing, static_cast<size_t>(close));
      std::memcpy(made + keep + close, terminator, static_cast<size_t>(terminatorLength));
      *block = made;
      *length = size;
      return;
    }
    case kLevelInputVariable: {
      const auto* format = static_cast<const VariableInputFormat*>(info->format);
      const auto* bytes = reinterpret_cast<const uint8_t*>(data);
      // The header is rewritten so that its length matches the bytes really there; otherwise a
      // reader of the block would run past its end.
      const int32_t header = format->headerSize == 4 ? 4 : 2;
      const int32_t prefix = format->prefixLength;
      if (dataLength < header) return;
      int64_t stated = 0;
      if (format->microFocus != 0) {
        if ((bytes[0] & 0x40) == 0) vhperr_raise(566, 1024, 0);
        // The flag bit 0x40 shares the first byte with the length in the short form and must be
        // masked out: bytes 0x41 0x05 mean 0x0105 = 261. The long form keeps the length in bytes 2
        // and 3, high byte first.
        stated = header == 4 ? ((bytes[2] << 8) | bytes[3])
                             : (((bytes[0] & ~0x40) << 8) | bytes[1]);
      } else if (format->nativeLengthWord != 0) {
        int32_t word = 0;
        std::memcpy(&word, bytes, 4);
        stated = word;
      } else {
        stated = (bytes[0] << 8) | bytes[1];
      }
      // The header's value counts what the cutter subtracts again.
      const int64_t counted = (format->microFocus != 0 || format->nativeLengthWord != 0)
                                  ? 0
                                  : format->countedHeaderBytes + (format->lengthCountsTwo != 0 ? 2 : 0);
      // If the header says 100 and counts its own 2 bytes, 98 data bytes are stated. When only 50
      // are held after header and prefix, n becomes 50 and the new header says 52.
      stated -= counted;
      const int64_t held = dataLength - header - prefix;
      const int64_t n = stated <= held ? stated : held;
      // Without a single data byte there is no record to deliver, and the outputs stay null and 0.
      if (n < 1) return;
      const int64_t trailer = format->nativeLengthWord != 0 ? 4 : 0;
      // Data shorter than 4 bytes is padded to 4 in this format, while the header still states the
      // real length: n = 1 gets 3 zero bytes.
      const int64_t shortPad = format->microFocus != 0 && n < 4 ? 4 - n : 0;
      const int64_t size =
          vh_round_to_alignment(header + prefix + n + shortPad, format->alignment) + trailer;
      auto* made = static_cast<char*>(vhgtmef(size));
      auto* out = reinterpret_cast<uint8_t*>(made);
      std::memset(made, 0, static_cast<size_t>(size));
      if (format->microFocus != 0) {
        if (header == 4) {
          out[0] = 0x40;
          out[2] = static_cast<uint8_t>(n >> 8);
          out[3] = static_cast<uint8_t>(n);
        } else {
          // The mask keeps the length's high part to 6 bits, so it cannot disturb the flag bit or
          // the bit above it.
          out[0] = static_cast<uint8_t>(0x40 | ((n >> 8) & 0x3f));
          out[1] = static_cast<uint8_t>(n);
        }
      } else if (format->nativeLengthWord != 0) {
        const auto word = static_cast<int32_t>(n);
        std::memcpy(out, &word, 4);
        // The closing copy of the word occupies the last 4 bytes, behind any alignment padding,
        // because the trailer was added after the rounding.
        std::memcpy(out + size - 4, &word, 4);
      } else {
        const int64_t value = n + counted;
        out[0] = static_cast<uint8_t>(value >> 8);
        out[1] = static_cast<uint8_t>(value);
      }
      // Prefix and data follow each other and are copied in one go; the old header is left out
      // since the new one is already written.
      std::memcpy(out + header, bytes + header, static_cast<size_t>(prefix + n));
      *block = made;
      *length = size;
      return;
    }
    default:
      vhinterr("VHREPAIR", 1);
  }
}
