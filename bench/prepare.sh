# Sourced by the comparison scripts: `tlv_prepare <build directory or ""> <name>` sets $here,
# $build and $program (the Release build's command program, configured and built when missing)
# and $work, a scratch folder under TMPDIR removed when the script ends.
tlv_prepare() {
  here=$(cd "$(dirname "$0")/.." && pwd)
  build=$(cd "${1:-$here/build/release}" 2>/dev/null && pwd || echo "${1:-$here/build/release}")
  program="$build/tools/talvane/talvane"
  if [ ! -x "$program" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVANE_SANITIZE=OFF \
      -DTALVANE_TESTS=OFF >/dev/null
    ninja -C "$build" tools/talvane/talvane >/dev/null
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/tlv_$2.XXXXXX")
  trap 'rm -rf "$work"' EXIT INT TERM
}
