// The by-address entries xsortf_ and xsortr_: a sort task built from the caller's descriptions
// and encoded keys, defined and run with varn_setup on the default invocation.
//
// Each holds the default invocation for its whole run: a second thread's call meanwhile (another
// xsortf_, or any call on the default invocation) is refused with 389 and touches nothing.
//
// Neither ever raises to its caller: every failure (a failing export, a bad key count, a routine
// that reports a fault, a missing argument, no memory) becomes status 38 and the errno value at
// the failure.
#include <cerrno>
#include <cstdlib>
#include <string>

#include "engine/api/vhcall.h"
#include "engine/api/vhinvoc.h"
#include "engine/definitions/vhkeytxt.h"
#include "talvane/varn.h"
#include "talvane/xsort.h"

namespace {

constexpr long kFailureStatus = 38;

int failureCompletion(int errnoValue, long* status, long* errno_value) {
  if (status != nullptr) *status = kFailureStatus;
  if (errno_value != nullptr) *errno_value = errnoValue;
  return errnoValue;
}

// Claims the default invocation for the calling thread's whole by-address run. False, with the
// last error and errno set to that refusal (1389), when another thread is inside a call on it.
bool claimDefault() {
  int code = vhinvocation_claim(1);
  if (code == kVhSuccess) return true;
  CallResult result{};
  vhcall_fail_result(code, &result);
  vhcall_epilogue_raw(result);
  return false;
}

// Defines and runs text on the default invocation; -1 on failure.
int xsortSetup(const std::string& text) {
  int length = static_cast<int>(text.size());
  return varn_setup(text.data(), &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr);
}

// Releases the input routine's records and hands the sorted ones to the output routine. Returns
// the last answer: -1 when the exchange failed, else 2 or 0. *failedErrno holds errno at a
// failure.
int exchange(xsort_record_routine input, xsort_record_routine output, char* buffer,
             int recordLength, int* failedErrno) {
  int last = 0;
  for (;;) {
    long flag = 0;
    long length = 0;
    input(&flag, buffer, &length);
    if (flag == 1 || flag == 2) break;
    // A length beyond the record buffer would make the engine read past it.
    if (flag != 0 || length < 0 || length > static_cast<long>(recordLength) + 2) {
      *failedErrno = errno;
      return -1;
    }
    int n = static_cast<int>(length);
    if (varn_release_record(buffer, &n, nullptr) == -1) {
      *failedErrno = errno;
      return -1;
    }
  }
  last = varn_release_end(nullptr);
  while (last != -1) {
    int length = recordLength;
    last = varn_return_record(buffer, &length, nullptr);
    if (last == 2) break;
    if (last == -1) break;
    long flag = 0;
    long delivered = length;
    output(&flag, buffer, &delivered);
    if (flag != 0) last = -1;
  }
  if (last == -1) *failedErrno = errno;
  return last;
}

// The body of xsortf_ while the default invocation is claimed.
int sortFiles(const void* input_description, const void* output_description, int* record_length,
              long* key_list, long* status, long* errno_value) {
  try {
    std::string fields;
    std::string keys;
    if (vhkey_text_build(reinterpret_cast<const int64_t*>(key_list), &fields, &keys) < 0) {
      return failureCompletion(errno, status, errno_value);
    }
    std::string text = "/infile " + vhfile_description_text(input_description, *record_length) +
                       fields + keys + "/outfile " +
                       vhfile_description_text(output_description, *record_length);
    if (xsortSetup(text) == -1) return failureCompletion(errno, status, errno_value);
    int ended = varn_end(nullptr);
    if (ended == -1) return failureCompletion(errno, status, errno_value);
    return ended;
  } catch (...) {
    return failureCompletion(ENOMEM, status, errno_value);
  }
}

// The body of xsortr_ while the default invocation is claimed.
int sortRoutines(xsort_record_routine input_routine, xsort_record_routine output_routine,
                 int* record_length, long* key_list, long* status, long* errno_value) {
  char* buffer = nullptr;
  try {
    std::string fields;
    std::string keys;
    if (vhkey_text_build(reinterpret_cast<const int64_t*>(key_list), &fields, &keys) < 0) {
      return failureCompletion(errno, status, errno_value);
    }
    std::string length = std::to_string(*record_length) + " ";
    std::string text = "/inprocedure " + length + fields + keys + "/outprocedure " + length;
    int failedErrno = 0;
    int last = xsortSetup(text);
    if (last == -1) {
      failedErrno = errno;
    } else {
      buffer = static_cast<char*>(std::malloc(static_cast<size_t>(*record_length) + 2));
      if (buffer == nullptr) {
        last = -1;
        failedErrno = ENOMEM;
      } else {
        last = exchange(input_routine, output_routine, buffer, *record_length, &failedErrno);
      }
    }
    std::free(buffer);
    buffer = nullptr;
    int ended = varn_end(nullptr);
    if (last == -1) return failureCompletion(failedErrno, status, errno_value);
    if (ended == -1) return failureCompletion(errno, status, errno_value);
    return ended;
  } catch (...) {
    std::free(buffer);
    return failureCompletion(ENOMEM, status, errno_value);
  }
}

}  // namespace

int xsortf_(const void* input_description, const void* output_description, int* record_length,
            long* key_list, long* status, long* errno_value) {
  if (input_description == nullptr || output_description == nullptr || record_length == nullptr ||
      key_list == nullptr) {
    return failureCompletion(EINVAL, status, errno_value);
  }
  if (!claimDefault()) return failureCompletion(errno, status, errno_value);
  int answer = sortFiles(input_description, output_description, record_length, key_list, status,
                         errno_value);
  vhinvocation_unclaim(1);
  return answer;
}

int xsortr_(xsort_record_routine input_routine, xsort_record_routine output_routine,
            int* record_length, long* key_list, long* status, long* errno_value) {
  if (input_routine == nullptr || output_routine == nullptr || record_length == nullptr ||
      key_list == nullptr) {
    return failureCompletion(EINVAL, status, errno_value);
  }
  if (!claimDefault()) return failureCompletion(errno, status, errno_value);
  int answer = sortRoutines(input_routine, output_routine, record_length, key_list, status,
                            errno_value);
  vhinvocation_unclaim(1);
  return answer;
}
