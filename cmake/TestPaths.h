// Folders a test program reads: its component's tests/data folder and the build tree. Each test
// program gets them from a source generated at configure time (cmake/Components.cmake), so that
// no compile command names the checkout's folder. Included in every test source by the build.
#pragma once

extern const char talvane_test_data_dir[];
extern const char talvane_binary_dir[];

#define TALVANE_TEST_DATA talvane_test_data_dir
#define TALVANE_BINARY_DIR talvane_binary_dir
