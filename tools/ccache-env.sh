# Compiler-cache settings of the build scripts; sourced by tools/test.sh and tools/sample.sh with
# $root set to the checkout's root.
#
# A checkout in another folder (CI clones the repository afresh) hits what this checkout's runs
# cached: paths under the checkout's root are hashed relative to it and the build folder is not
# hashed (the compile commands name no checkout folder, see CMakeLists.txt).
#
# The cache is the project's own folder in the home folder of the user (taken from the user
# database, not $HOME, so that it is the same folder whatever environment a run gets): other
# builds on the machine neither evict the trees these scripts build nor are limited by its size.
# TALVANE_CCACHE_DIR names another folder (tools/measure-build.sh starts from an empty one).
home=$(getent passwd "$(id -u)" | cut -d: -f6)
export CCACHE_DIR="${TALVANE_CCACHE_DIR:-${home:-$HOME}/.cache/talvane-ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# Hashes of unchanged headers are kept between compiles instead of read again for each one.
export CCACHE_INODECACHE=true
# The test programs compile with a precompiled header (cmake/TestSupport.h), which the cache
# takes only with these two relaxations; its own hash covers the header's contents. The units that
# use it hash the precompiled header's bytes: the header is made by the cache too, from a generated
# source that names it by its path from an include folder, so every checkout gets the same bytes
# and no checksum kept beside it (pch_external_checksum) is needed.
export CCACHE_SLOPPINESS=pch_defines,time_macros
# Room for the sanitizer build (build/test) and the release build (build/release) several times
# over, so that a few changed revisions do not evict what the next clean checkout needs.
export CCACHE_MAXSIZE=5G
unset home
