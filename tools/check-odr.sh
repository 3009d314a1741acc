#!/usr/bin/env bash
# Fails when two library sources define a type of the same name at namespace scope: the program
# would hold two different definitions of one type (the one-definition rule), and inline
# functions, templates and type information built from either may silently stand for the other.
# Looks at the headers, and at the sources that keep no types in an unnamed namespace.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
components=$(sed -n '/^set(TALVANE_COMPONENTS/,/^)/p' CMakeLists.txt | grep -v -e '^set' -e '^)')
files=()
for dir in $components; do
  for f in "$dir"/*.h "$dir"/*.cpp; do [ -e "$f" ] && files+=("$f"); done
done

# Prints "<namespace>::<type> <file>" for each type defined at namespace scope.
types() {
  awk '
    FNR == 1 { ns = ""; anon = 0; cpp = (FILENAME ~ /\.cpp$/) }
    /^namespace [A-Za-z_][A-Za-z0-9_]* *\{/ { ns = $2 }
    /^namespace *\{/ { anon = 1 }
    /^\} *\/\/ *namespace *$/ { anon = 0 }
    /^\} *\/\/ *namespace [A-Za-z_]/ { ns = "" }
    /^(struct|class|union) [A-Za-z_][A-Za-z0-9_]*( final)? *(\{|:[^:])/ ||
    /^enum (class )?[A-Za-z_][A-Za-z0-9_]* *(\{|: *[a-z_:0-9]+ *\{)/ {
      if (cpp && anon) next
      line = $0
      sub(/^enum class /, "", line); sub(/^(struct|class|union|enum) /, "", line)
      sub(/[^A-Za-z0-9_].*$/, "", line)
      print ns "::" line, FILENAME
    }
  ' "$@"
}

duplicates=$(types "${files[@]}" | sort -u | awk '{ n[$1]++; f[$1] = f[$1] " " $2 }
  END { for (t in n) if (n[t] > 1) print t ":" f[t] }' | sort)
if [ -n "$duplicates" ]; then
  echo "types defined more than once:"
  echo "$duplicates"
  exit 1
fi
echo "types: one definition each in ${#files[@]} sources"
