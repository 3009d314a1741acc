// Runs a piece of mask parsing inside a call of the caller interface, where the first error
// ends the call, or as the command program, where errors are written and the parse goes on.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"

struct MaskCall {
  int errorNumber;  // of the call
  std::string log;  // the messages written as the command program
};

inline MaskCall runMaskCall(const std::function<void()>& body, bool asCommand) {
  MaskCall call{0, ""};
  int handle = 0;
  if (asCommand) ::testing::internal::CaptureStderr();
  CallOutcome outcome = callMapped(
      [&](StateRecord*) {
        if (asCommand) {
          vhctx_set_run_mode(kRunModeCommand, 2);
          vhmsgctl_set_disposition(1);
        }
        body();
        if (asCommand) vhctx_set_run_mode(kRunModeProgram, 2);
      },
      StatePair{0, 7}, &handle);
  if (asCommand) call.log = ::testing::internal::GetCapturedStderr();
  call.errorNumber = outcome.result.errorNumber;
  endAllInvocations();
  return call;
}

// How often a message's mnemonic stands in a log.
inline int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}
