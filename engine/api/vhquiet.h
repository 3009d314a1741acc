// Checks run only to learn whether they pass: messages are not issued and their faults are
// counted (vhperr_count_faults), for the life of one object.
#pragma once

// While the object lives: message mode 0 and a count of the checks' faults open on the thread,
// both put back however the checks end.
class QuietChecks {
 public:
  explicit QuietChecks(int* count);
  ~QuietChecks();
  QuietChecks(const QuietChecks&) = delete;
  QuietChecks& operator=(const QuietChecks&) = delete;

 private:
  int* before_;  // the count open before
  int mode_;     // the message mode before
};
