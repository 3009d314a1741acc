#!/bin/sh
# The benchmark suite's jobs as an end-to-end test: every job of bench/suite.sh (sorts of fixed
# records and of text lines, copies with and without a reformat, the merge of 8 inputs, the
# external sort, which must leave no sortwork, and the 2-record sort) runs once through the
# command program on a few thousand generated records, and each output must equal what GNU
# sort, sort -m, awk or cp make of the same data. The job under load is left out.
# Usage: suite_outputs_test.sh <source folder> <build folder>
set -eu
TLV_SUITE_RUNS=1 TLV_SUITE_LOAD=0 "$1/bench/suite.sh" 3000 "$2"
