// Tag sort decisions; see vhtagsrt.h.
#include "engine/sort/vhtagsrt.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhquery.h"
#include "engine/sort/vhblksz.h"
#include "engine/sort/vhrpini.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhswdir.h"

namespace {

constexpr int kMsgDegrade = 67;           // PRDEG
constexpr int kMsgDegradeMore = 518;      // PRDEG2
constexpr int kMsgTryTag = 517;           // TRYTAG
constexpr int kMsgAvailable = 423;        // AVWSP
constexpr int kMsgNoRecordSpace = 96;     // IWSPR
constexpr int kMsgNoTagSpace = 429;       // IWSPT
constexpr int kReplyRecordSort = 6;
constexpr int kReplyTagSort = 7;

// A count of I/O blocks as 512-byte blocks for the messages.
uint32_t inMessageBlocks(double blocks) {
  const double scaled = blocks * (vh_block_size() / 512.0);
  return scaled <= 0 ? 0u : scaled >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(scaled);
}

}  // namespace

int vh_ask_tag_or_record_sort() {
  vhquery_add_reply(kReplyTagSort, 10016, 10017);
  vhquery_add_reply(kReplyRecordSort, 10014, 10015);
  vhquery_add_message(548, 0);
  vhquery_add_message(547, 0);
  const int answer = vhperr_query_operator(546, 2, 0);
  if (answer == kReplyTagSort) vhmsg_to_terminal(545, 0);
  if (answer == kReplyRecordSort) vhmsg_to_terminal(544, 0);
  return answer;
}

int vh_tag_sort_choice(SortworkSet* sortwork, double* freeBlocks, double wholeRecordNeed,
                       double tagSortNeed, int32_t planningLength, int32_t longestLength) {
  if (wholeRecordNeed <= tagSortNeed) return 0;
  const bool fixed = planningLength == longestLength;
  uint32_t factor = 2;
  int degrade = kMsgDegrade;
  if ((fixed && planningLength < 2801) || (!fixed && planningLength < 4501)) {
    factor = 10;
    if ((fixed && planningLength < 513) || (!fixed && planningLength < 257)) {
      degrade = kMsgDegradeMore;
    }
  }
  bool told = false;
  for (;;) {
    if (*freeBlocks >= wholeRecordNeed) return 0;
    const int candidate = factor == 2 && *freeBlocks >= tagSortNeed ? 1 : 0;
    if (!told) {
      // Told once, also when the check runs again after the operator's answer.
      told = true;
      vhperr(degrade, 2, nullptr, 1, kInsertInteger, &factor, 4);
      vhperr(kMsgTryTag, 2, nullptr, 0);
      const uint32_t available = inMessageBlocks(*freeBlocks);
      vhperr(kMsgAvailable, 1, nullptr, 1, kInsertInteger, &available, 4);
    }
    const uint32_t wholeBlocks = inMessageBlocks(wholeRecordNeed);
    const uint32_t tagBlocks = inMessageBlocks(tagSortNeed);
    if (candidate == 0) {
      vhperr(kMsgNoRecordSpace, 2, nullptr, 1, kInsertInteger, &wholeBlocks, 4);
      if (tagSortNeed > *freeBlocks) {
        vhperr(kMsgNoTagSpace, 2, nullptr, 1, kInsertInteger, &tagBlocks, 4);
      }
      const int reply = vh_ask_tag_or_record_sort();
      // No operator: the check again would find the same space and issue the same warnings
      // once more; the candidate stands.
      if (reply == 0) return candidate;
      if (reply < 0) vhperr_raise(kMsgNoRecordSpace, 1024, 1, kInsertInteger, &wholeBlocks, 4);
      if (reply == kReplyRecordSort) return 0;
      if (reply == kReplyTagSort) return 1;
      // The operator freed space: measure again.
      if (sortwork != nullptr && sortwork->directories != nullptr) {
        vhsw_build_devices(sortwork->directories);
        *freeBlocks = vhsw_free_space(sortwork->directories);
      }
      continue;
    }
    vhperr(kMsgNoRecordSpace, 2, nullptr, 1, kInsertInteger, &wholeBlocks, 4);
    if (tagSortNeed > *freeBlocks) {
      vhperr(kMsgNoTagSpace, 2, nullptr, 1, kInsertInteger, &tagBlocks, 4);
    }
    return candidate;
  }
}

int vh_tag_sort_space_check(SortworkSet* sortwork, double* freeBlocks, double wholeRecordNeed,
                            double tagSortNeed) {
  const RecordProcessingSettings* settings = vhrpini_get_settings();
  if (settings == nullptr) vhinterr("VHTAGSRT", 1);
  return vh_tag_sort_choice(sortwork, freeBlocks, wholeRecordNeed, tagSortNeed,
                            settings->bufferRecordLength, settings->maximumRecordLength);
}
