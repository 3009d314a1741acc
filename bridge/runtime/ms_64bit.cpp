// Two-word arithmetic by 16-bit limbs (see ms_64bit.h). Operands are loaded into limb arrays
// first, so a result may be the same storage as an operand.
#include "bridge/runtime/ms_64bit.h"

#include <cstdio>

namespace {

// Each limb sits in a 32-bit slot so that intermediate results have room. The largest step, 65535
// x 65535 plus a carry of 65534, is 4294901759 and still fits in 32 bits.
struct Limbs {
  uint32_t l[4];  // each below 2^16
};

Limbs load(const vlong_vr* v) {
  return Limbs{{v->low & 0xFFFFu, v->low >> 16, v->high & 0xFFFFu, v->high >> 16}};
}

void store(const Limbs& x, vlong_vr* v) {
  v->low = x.l[0] | (x.l[1] << 16);
  v->high = x.l[2] | (x.l[3] << 16);
}

// Unsigned comparison: high words first, then low words.
int compare(const vlong_vr& a, const vlong_vr& b) {
  if (a.high != b.high) return a.high < b.high ? -1 : 1;
  if (a.low != b.low) return a.low < b.low ? -1 : 1;
  return 0;
}

bool isZero(const vlong_vr& v) { return v.low == 0 && v.high == 0; }

// The recursive decimal writer: the digits of v at buf; returns their count.
int print_digit(char* buf, const vlong_vr* v) {
  // The recursion stops once the value fits in one word; 11 bytes hold the ten digits of
  // 4294967295 and the closing zero.
  ulong_vr small;
  if (VARN_vlong_to_long_vr(v, &small) == 0) return std::snprintf(buf, 11, "%lu", static_cast<unsigned long>(small));
  vlong_vr q;
  ulong_vr r = 0;
  VARN_div_vlong_long_vr(v, 10, &q, &r);
  // The higher digits are written first, then this level's remainder goes behind them. For
  // 4294967296 the quotient 429496729 fills nine places, '6' goes to buf[9], and 10 is returned.
  int n = print_digit(buf, &q);
  buf[n] = static_cast<char>('0' + r);
  buf[n + 1] = 0;
  return n + 1;
}

}  // namespace

int VARN_add_vlong_vr(const vlong_vr* a, const vlong_vr* b, vlong_vr* out) {
  Limbs x = load(a), y = load(b), z;
  uint32_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    // The carry passes from limb to limb: 0xFFFFFFFF + 1 turns limbs 0 and 1 into 0 and leaves 1
    // in limb 2, so the high word becomes 1. The wrapped sum is stored even when -1 is returned.
    uint32_t s = x.l[i] + y.l[i] + carry;
    z.l[i] = s & 0xFFFFu;
    carry = s >> 16;
  }
  store(z, out);
  return carry ? -1 : 0;
}

int VARN_incr_vlong_vr(vlong_vr* v, int n) {
  vlong_vr add{static_cast<ulong_vr>(n), 0};
  return VARN_add_vlong_vr(v, &add, v);
}

int VARN_sub_vlong_vr(const vlong_vr* a, const vlong_vr* b, vlong_vr* out) {
  Limbs x = load(a), y = load(b), z;
  uint32_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    // need can reach 0x10000 when the limb is 0xFFFF and a borrow is pending, which is why it is
    // kept in 32 bits. For 0x10000 - 1, limb 0 becomes 0xFFFF with a borrow, and that borrow
    // reduces limb 1 from 1 to 0.
    uint32_t need = y.l[i] + borrow;
    if (x.l[i] >= need) {
      z.l[i] = x.l[i] - need;
      borrow = 0;
    } else {
      z.l[i] = x.l[i] + 0x10000u - need;
      borrow = 1;
    }
  }
  store(z, out);
  return borrow ? -2 : 0;
}

int VARN_decr_vlong_vr(vlong_vr* v, int n) {
  vlong_vr sub{static_cast<ulong_vr>(n), 0};
  return VARN_sub_vlong_vr(v, &sub, v);
}

int VARN_shift_word_left(const vlong_vr* src, vlong_vr* dst) {
  Limbs x = load(src);
  Limbs z{{0, x.l[0], x.l[1], x.l[2]}};
  store(z, dst);
  return x.l[3] ? -1 : 0;
}

int VARN_shift_word_right(const vlong_vr* src, vlong_vr* dst) {
  Limbs x = load(src);
  Limbs z{{x.l[1], x.l[2], x.l[3], 0}};
  store(z, dst);
  return 0;
}

int VARN_shift_left(const vlong_vr* src, vlong_vr* dst) {
  // Both words are read before either is written, because dst may be src and each result word
  // needs bits of the other.
  ulong_vr low = src->low, high = src->high;
  int lost = (high >> 31) ? -1 : 0;
  dst->high = (high << 1) | (low >> 31);
  dst->low = low << 1;
  return lost;
}

int VARN_shift_right(const vlong_vr* src, vlong_vr* dst) {
  ulong_vr low = src->low, high = src->high;
  dst->low = (low >> 1) | (high << 31);
  dst->high = high >> 1;
  return 0;
}

int VARN_mult_vlong_vlong_vr(const vlong_vr* a, const vlong_vr* b, vlong_vr* out) {
  // The larger operand is the multiplicand; one partial product per limb of the other.
  vlong_vr x = *a, y = *b;
  // The smaller operand becomes the multiplier, since its upper limbs are more often 0 and those
  // rounds add nothing.
  if (compare(x, y) < 0) {
    vlong_vr t = x;
    x = y;
    y = t;
  }
  vlong_vr sum{0, 0};
  // A limb shifted out of x matters only if a later multiplier limb is not 0. In 2^48 x 1 the
  // shift after round 0 loses a limb, yet the remaining multiplier limbs are 0 and the status
  // stays 0.
  bool overflowed = false, lostLimb = false;
  for (int round = 0; round < 4; ++round) {
    uint32_t d = y.low & 0xFFFFu;
    if (d != 0) {
      Limbs xs = load(&x), p;
      uint32_t carry = 0;
      for (int i = 0; i < 4; ++i) {
        uint32_t t = xs.l[i] * d + carry;
        p.l[i] = t & 0xFFFFu;
        carry = t >> 16;
      }
      if (carry != 0 || lostLimb) overflowed = true;
      vlong_vr pv;
      store(p, &pv);
      if (VARN_add_vlong_vr(&sum, &pv, &sum) != 0) overflowed = true;
    }
    if (VARN_shift_word_left(&x, &x) != 0) lostLimb = true;
    VARN_shift_word_right(&y, &y);
  }
  *out = sum;
  return overflowed ? -1 : 0;
}

int VARN_mult_vlong_vr(const vlong_vr* a, int n, vlong_vr* out) {
  vlong_vr b{static_cast<ulong_vr>(n), 0};
  return VARN_mult_vlong_vlong_vr(a, &b, out);
}

int VARN_div_vlong_vr(const vlong_vr* n, const vlong_vr* d, vlong_vr* q, vlong_vr* r) {
  // Without this test the doubling loop would never end, as a doubled 0 neither loses a bit nor
  // exceeds the dividend.
  if (isZero(*d)) return -3;
  vlong_vr rest = *n, divisor = *d, quotient{0, 0};
  int k = 0;
  // Doubles the divisor until the next doubling would pass the dividend or lose the top bit. For
  // 100 / 7 it goes 7, 14, 28, 56 and k is 3.
  for (;;) {
    vlong_vr doubled;
    if (VARN_shift_left(&divisor, &doubled) != 0 || compare(doubled, rest) > 0) break;
    divisor = doubled;
    ++k;
  }
  // Walks back down, giving one quotient bit per step. For 100 / 7, subtracting 56, 28 and 14
  // leaves 2, and 7 no longer fits, so the bits are 1110: quotient 14, remainder 2.
  for (int i = 0; i <= k; ++i) {
    VARN_shift_left(&quotient, &quotient);
    if (compare(rest, divisor) >= 0) {
      VARN_sub_vlong_vr(&rest, &divisor, &rest);
      quotient.low |= 1u;
    }
    VARN_shift_right(&divisor, &divisor);
  }
  *q = quotient;
  *r = rest;
  return 0;
}

int VARN_div_vlong_long_vr(const vlong_vr* n, int d, vlong_vr* q, ulong_vr* r) {
  vlong_vr divisor{static_cast<ulong_vr>(d), 0}, rest;
  vlong_vr quotient;
  int status = VARN_div_vlong_vr(n, &divisor, &quotient, &rest);
  // On failure q and r are left alone. On success the remainder is below a 32-bit divisor, so its
  // low word is all of it.
  if (status != 0) return status;
  *q = quotient;
  *r = rest.low;
  return 0;
}

int VARN_vlong_to_long_vr(const vlong_vr* v, ulong_vr* out) {
  if (v->high != 0) return -1;
  *out = v->low;
  return 0;
}

// A double has 53 significant bits, so larger values may be rounded.
void VARN_vlong_to_double_vr(const vlong_vr* v, double* out) {
  *out = static_cast<double>(v->high) * 2147483648.0 * 2 + static_cast<double>(v->low);
}

void VARN_print_vlong_vr(char* buf, const vlong_vr* v, short full) {
  Limbs x = load(v);
  char* p = buf;
  *p++ = '0';
  *p++ = 'x';
  bool seen = false;
  for (int i = 3; i >= 0; --i) {
    // Once a group that is not 0 has been seen, later zero groups are printed too, or the place
    // values would shift: 0x10000 gives "0x00010000".
    if (x.l[i] != 0) seen = true;
    if (seen || full) p += std::snprintf(p, 5, "%04x", static_cast<unsigned>(x.l[i]));
  }
  if (!seen && !full) *p++ = '0';
  *p = 0;
}

int VARN_print_dec_vlong_vr(char* buf, const vlong_vr* v) { return print_digit(buf, v); }

int VARN_string_to_vlong_vr(vlong_vr* v, const char* text) {
  *v = vlong_vr{0, 0};
  if (text == nullptr) return 0;
  // Parsing stops at the first character that is not a digit, and that is no error: "12ab" gives
  // 12, while "-5" or " 5" gives 0.
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    // The next value is built in t, so v changes only after both the multiplication and the
    // addition have succeeded.
    vlong_vr t;
    if (VARN_mult_vlong_vr(v, 10, &t) != 0) return -1;
    if (VARN_incr_vlong_vr(&t, *p - '0') != 0) return -1;
    *v = t;
  }
  return 0;
}
