"""Packed and zoned decimal field bytes, as the engine reads them, for the tests' generated
records."""


def packed(value, size):
    """value as a packed decimal of size bytes: two digits a byte, the sign in the last nibble
    (C positive, D negative)."""
    digits = "%0*d" % (size * 2 - 1, abs(value))
    nibbles = [int(d) for d in digits] + [0xD if value < 0 else 0xC]
    return bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2))


def zoned(value, width):
    """value as a zoned decimal of width characters, the sign carried by the last one (0-9
    positive, p-y negative)."""
    digits = "%0*d" % (width, abs(value))
    return (digits[:-1] + ("pqrstuvwxy" if value < 0 else "0123456789")[int(digits[-1])]).encode()
