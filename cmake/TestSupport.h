// Included first in every test source by the build (cmake/Components.cmake), as the test
// program's precompiled header: it also holds the standard headers most tests use.
//
// The folders a test program reads: its component's tests/data folder and the build tree. Each
// test program gets them from a source generated at configure time, so that no compile command
// names the checkout's folder and another checkout's build hits the compiler cache.
//
// GoogleTest's value printers and comparison helpers for the common types are compiled once
// (cmake/TestSupport.cpp) instead of in every test source, where they were a large part of the
// code each one generated.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern const char talvane_test_data_dir[];
extern const char talvane_binary_dir[];

#define TALVANE_TEST_DATA talvane_test_data_dir
#define TALVANE_BINARY_DIR talvane_binary_dir

// The types whose printer is compiled once; X(type) for each.
#define TALVANE_TEST_PRINTED_TYPES(X)                                                      \
  X(bool) X(char) X(signed char) X(unsigned char) X(short) X(unsigned short) X(int)       \
  X(unsigned int) X(long) X(unsigned long) X(long long) X(unsigned long long) X(double)   \
  X(std::nullptr_t) X(char const*) X(void const*) X(void*) X(std::string)                 \
  X(std::vector<int>) X(std::vector<std::string>)

// The types whose equality and ordering helpers (both sides of that type) are compiled once.
#define TALVANE_TEST_COMPARED_TYPES(X)                                                     \
  X(bool) X(char) X(unsigned char) X(int) X(unsigned int) X(long) X(unsigned long)        \
  X(long long) X(unsigned long long) X(std::string)

#define TALVANE_TEST_PRINTER(prefix, T) prefix std::string testing::PrintToString<T>(T const&);
#define TALVANE_TEST_COMPARISON(prefix, T)                                                 \
  prefix testing::AssertionResult testing::internal::CmpHelperEQ<T, T>(                   \
      char const*, char const*, T const&, T const&);                                      \
  prefix testing::AssertionResult testing::internal::CmpHelperEQFailure<T, T>(            \
      char const*, char const*, T const&, T const&);                                      \
  prefix testing::AssertionResult testing::internal::CmpHelperOpFailure<T, T>(            \
      char const*, char const*, T const&, T const&, char const*);

#define TALVANE_TEST_EXTERN_PRINTER(T) TALVANE_TEST_PRINTER(extern template, T)
#define TALVANE_TEST_EXTERN_COMPARISON(T) TALVANE_TEST_COMPARISON(extern template, T)
TALVANE_TEST_PRINTED_TYPES(TALVANE_TEST_EXTERN_PRINTER)
TALVANE_TEST_COMPARED_TYPES(TALVANE_TEST_EXTERN_COMPARISON)
extern template struct testing::internal::SuiteApiResolver<testing::Test>;
