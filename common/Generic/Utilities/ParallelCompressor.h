// Compresses the input of one step in blocks on several processors: each block in its own
// activity on the invocation's scheduler, the output handed back in input order, so that the
// joined output is one valid compressed stream. At most one block per activity is in flight;
// the calling thread waits for every block it handed out before it returns, so input handed in
// is used only during the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class ActivityID;
class DataCompressionActivity;
class GarbageCollectedMemoryAllocator;
class IntegratedActivityScheduler;

class ParallelCompressor {
 public:
  virtual ~ParallelCompressor();
  ParallelCompressor(const ParallelCompressor&) = delete;
  ParallelCompressor& operator=(const ParallelCompressor&) = delete;

  // Makes the activities and starts their codecs; a failing one sets failed and its code
  // (200: an output buffer could not be allocated).
  void start(bool& failed, int& code);
  // One step: compresses from in (inLength bytes; more tells whether input follows later) into
  // out (outLength bytes of space). On return the two lengths hold what is left. keepGoing is
  // cleared when a block failed or did not take its whole input; failed and code name a failure.
  // Output that did not fit is delivered first by the next call; a finishing call (no input,
  // more false) is repeated until it returns with space left.
  virtual void compress(const unsigned char* in, int64_t& inLength, bool more, unsigned char* out,
                        int64_t& outLength, bool& keepGoing, bool& failed, int& code);
  // Readies the compressor for a new stream once a finished one has all its output delivered
  // (a finishing call returned with space left): the next blocks start that stream.
  void restart();
  // Deletes every activity (ending their codecs).
  void end();

 protected:
  ParallelCompressor(IntegratedActivityScheduler* scheduler, int64_t blockSize,
                     int32_t activityCount, GarbageCollectedMemoryAllocator* allocator);
  // Appends count new activities of the compressor's kind.
  virtual void createActivities(int32_t count, int64_t blockSize) = 0;
  // Takes in the result of one finished activity.
  virtual void collect(DataCompressionActivity* activity, int64_t& consumed, bool& failed,
                       int& code);

  std::vector<DataCompressionActivity*> activities_;  // owned
  IntegratedActivityScheduler* scheduler_;            // borrowed
  int64_t blockSize_;
  int32_t activityCount_;
  GarbageCollectedMemoryAllocator* allocator_;  // borrowed; for the output buffers

 private:
  // A block being compressed: its activity, its input length and its scheduler handle.
  struct Block {
    size_t index;
    int64_t length;
    ActivityID* id;
  };

  bool finishingHandedOut_;  // the finishing block was given out
  std::deque<size_t> delivery_;  // activities whose output waits for space, in block order
  std::deque<Block> inFlight_;   // blocks handed out in this call, in input order
  std::vector<size_t> idle_;     // activities free for a block
};
