"""The weights the engine's collating sequences give a text, for the tests' oracles."""


def multinational_weights(text, ignored=""):
    """The weights of a Latin-1 text by MULTINATIONAL, in the order its sort compares them: level 1
    the base letters (accents and case dropped, "\xdf" as "SS", the signs "\xd7" and "\xf7"
    followed by a weight 1), level 2 the letters without case, level 3 the case (a small letter
    first). With ignored characters (NULLCHAR) the sequence keeps level 1 alone, without them."""
    latin = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYPS"  # the capitals of 192-223

    def small(b):
        return 97 <= b <= 122 or (224 <= b <= 254 and b != 247)

    def base(b):
        b = b - 32 if small(b) else b
        return ord(latin[b - 192]) if 192 <= b <= 222 and b != 215 else 89 if b == 255 else b
    data = [b for b in text.encode("latin-1") if chr(b) not in ignored]
    first = []
    for b in data:
        first += [83, 83] if b == 223 else [b, 1] if b in (215, 247) else [base(b)]
    if ignored:
        return (tuple(first),)
    return (tuple(first), tuple(b - 32 if small(b) else b for b in data),
            tuple(1 if small(b) else 2 for b in data))
