// Runs an outside program (dd, iconv) as a filter over bytes, through temporary files.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

// Feeds the bytes to a shell command and returns what it writes; the command must succeed.
inline std::vector<unsigned char> runOutsideFilter(const std::string& command,
                                                   const std::vector<unsigned char>& input) {
  char inName[] = "/tmp/talvane_filter_in_XXXXXX";
  char outName[] = "/tmp/talvane_filter_out_XXXXXX";
  int in = mkstemp(inName);
  int out = mkstemp(outName);
  EXPECT_GE(in, 0);
  EXPECT_GE(out, 0);
  EXPECT_EQ(write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(in);
  close(out);
  std::string line = command + " <" + inName + " >" + outName;
  EXPECT_EQ(system(line.c_str()), 0) << line;
  std::vector<unsigned char> result;
  FILE* f = fopen(outName, "rb");
  int c;
  while (f && (c = fgetc(f)) != EOF) result.push_back(static_cast<unsigned char>(c));
  if (f) fclose(f);
  unlink(inName);
  unlink(outName);
  return result;
}
