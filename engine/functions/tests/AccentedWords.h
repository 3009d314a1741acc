// Generated UTF-8 test records shared by the function tests: words of 1-5 letters out of
// a, e, é, ü and ß, each padded with dots to 12 bytes, one a line.
#pragma once

#include <string>

// A python3 program (for python3 -c '...') that writes 20,000 such lines to in.txt, drawn with
// the given seed.
inline std::string accentedWordsProgram(int seed) {
  return "\nimport random\n"
         "r = random.Random(" + std::to_string(seed) + ")\n"
         "with open(\"in.txt\", \"wb\") as f:\n"
         "  for i in range(20000):\n"
         "    n = r.randint(1, 5)\n"
         "    w = \"\".join(r.choice(\"ae\\u00e9\\u00fc\\u00df\") for _ in range(n))\n"
         "    b = w.encode()\n"
         "    f.write(b + b\".\" * (12 - len(b)) + b\"\\n\")\n";
}
