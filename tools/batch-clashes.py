#!/usr/bin/env python3
"""Lists the file-local names that two sources of one library batch both define, as the batches of
cmake/Components.cmake would group a folder's sources: names that would clash (a redefinition the
compiler reports) and, worse, functions of one name with different parameters, which a batch would
silently turn into overloads of each other. Reads the sources with Universal Ctags.

  tools/batch-clashes.py <folder> [batch size]       e.g. tools/batch-clashes.py engine/layouts 8

A batch size of 0 takes the whole folder as one batch: the names that would meet once sources are
added to the folder and its batches shift.

Prints one line per name met in a batch: the batch, the name, its kind and each file with the
signature found there; exits 1 if any name meets another.
"""
import collections
import json
import os
import re
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
folder = sys.argv[1].rstrip("/")
size = int(sys.argv[2]) if len(sys.argv) > 2 else 8
# The sources cmake/Components.cmake compiles alone leave the batches.
alone = set()
with open(os.path.join(root, "cmake", "Components.cmake")) as components:
    text = components.read()
    listed = text.split("set(TALVANE_LIBRARY_COMPILED_ALONE", 1)[1].split("\n)", 1)[0]
    alone = {line.strip() for line in listed.splitlines()
             if line.strip() and not line.strip().startswith("#")}
sources = sorted(os.path.join(folder, f) for f in os.listdir(os.path.join(root, folder))
                 if f.endswith(".cpp") and os.path.join(folder, f) not in alone)
count = len(sources)
if size == 0:
    batches = 1
else:
    batches = (count + size - 1) // size if count > 1 and size > 1 else count
# The same spread as cmake/Components.cmake: source i goes to batch i * batches / count.
batch_of = {s: (i * batches // count) for i, s in enumerate(sources)}

tags = subprocess.run(
    ["ctags", "--output-format=json", "--c++-kinds=+p-m+e-l", "--fields=+sSKZfe", "--extras=+F",
     "--language-force=C++", "-o", "-"] + sources,
    cwd=root, stdout=subprocess.PIPE, check=True, text=True).stdout

records = [tag for tag in map(json.loads, tags.splitlines()) if tag.get("_type") == "tag"]
# The enumerations declared "enum class" or "enum struct": their enumerators stay inside them.
scoped = {(tag["path"], (tag.get("scope", "") + "::" + tag["name"]).lstrip(":"))
          for tag in records if tag.get("kind") == "enum" and
          re.search(r"\benum\s+(class|struct)\b", tag.get("pattern", ""))}


defined = collections.defaultdict(lambda: collections.defaultdict(list))
for tag in records:
    if tag.get("kind") in ("namespace", "macro"):
        continue
    # File scope or an unnamed namespace at file scope: what meets the next source of a batch.
    scope = tag.get("scope", "")
    if tag.get("kind") == "enumerator":
        # An enumerator of a plain enumeration is a name of the scope around the enumeration.
        if (tag["path"], scope) in scoped:
            continue
        outer = scope.rsplit("::", 1)[0] if "::" in scope else ""
        local = outer == "" or (outer.startswith("__anon") and "::" not in outer)
    else:
        local = ((tag.get("file") and scope == "") or
                 (scope.startswith("__anon") and tag.get("scopeKind") == "namespace"))
    if not local or tag["name"].startswith("__anon"):
        continue
    defined[batch_of[tag["path"]]][tag["name"]].append(
        (tag["path"], tag.get("kind", "?"), tag.get("signature", "")))

met = 0
for batch in sorted(defined):
    for name, places in sorted(defined[batch].items()):
        files = {p for p, _, _ in places}
        if len(files) < 2:
            continue
        met += 1
        kinds = {k for _, k, _ in places}
        signatures = {s for _, k, s in places if k in ("function", "prototype")}
        worry = "OVERLOADS" if "function" in kinds and len(signatures) > 1 else "clash"
        print(f"batch {batch} {worry} {name}:")
        for path, kind, signature in places:
            print(f"    {path}: {kind} {signature}")
sys.exit(1 if met else 0)
