// The 100 built-in type converters and the choice among them.
#include "common/ValueHandling/BuiltInCTypeConversion.h"

bool builtInCTypeOf(BuiltInCTypeFamily family, uint32_t length, BuiltInCType& type) {
  switch (family) {
    case BuiltInCTypeFamily::SignedInteger:
      switch (length) {
        case 1: type = BuiltInCType::Char; return true;
        case 2: type = BuiltInCType::Short; return true;
        case 4: type = BuiltInCType::Int; return true;
        case 8: type = BuiltInCType::Long; return true;
      }
      return false;
    case BuiltInCTypeFamily::UnsignedInteger:
      switch (length) {
        case 1: type = BuiltInCType::UnsignedChar; return true;
        case 2: type = BuiltInCType::UnsignedShort; return true;
        case 4: type = BuiltInCType::UnsignedInt; return true;
        case 8: type = BuiltInCType::UnsignedLong; return true;
      }
      return false;
    case BuiltInCTypeFamily::BinaryFloat:
      if (length == 4) {
        type = BuiltInCType::Float;
        return true;
      }
      if (length == 8) {
        type = BuiltInCType::Double;
        return true;
      }
      return false;
  }
  return false;
}

uint64_t roundAndWrap(double x) {
  double a = std::fabs(x);
  double i = std::trunc(a);
  if (a - i >= 0.5) i += 1;
  constexpr double twoTo64 = 18446744073709551616.0;
  if (i >= twoTo64) i = i - std::floor(i / twoTo64) * twoTo64;
  uint64_t u = std::isnan(i) || std::isinf(i) ? 0x8000000000000000u : static_cast<uint64_t>(i);
  if (x < 0) u = ~u + 1;
  return u;
}

namespace {

template <class T>
struct Tag {
  using Type = T;
};

// Calls f with a Tag of the C type behind type.
template <class F>
ValueFormatConverterImp* withType(BuiltInCType type, F&& f) {
  switch (type) {
    case BuiltInCType::Char: return f(Tag<int8_t>{});
    case BuiltInCType::UnsignedChar: return f(Tag<uint8_t>{});
    case BuiltInCType::Short: return f(Tag<int16_t>{});
    case BuiltInCType::UnsignedShort: return f(Tag<uint16_t>{});
    case BuiltInCType::Int: return f(Tag<int32_t>{});
    case BuiltInCType::UnsignedInt: return f(Tag<uint32_t>{});
    case BuiltInCType::Long: return f(Tag<int64_t>{});
    case BuiltInCType::UnsignedLong: return f(Tag<uint64_t>{});
    case BuiltInCType::Float: return f(Tag<float>{});
    case BuiltInCType::Double: return f(Tag<double>{});
  }
  return nullptr;
}

}  // namespace

ValueFormatConverterImp* newBuiltInCTypesConverter(BuiltInCType source, BuiltInCType target) {
  return withType(source, [target](auto s) {
    return withType(target, [](auto t) -> ValueFormatConverterImp* {
      return new BuiltInCTypesConverter<typename decltype(s)::Type, typename decltype(t)::Type>();
    });
  });
}
