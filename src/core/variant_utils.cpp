#include "core/variant_utils.h"

#include <atomic>
#include <sstream>

namespace brisel_2_9 {
namespace {

std::atomic<std::uint32_t> g_nameCounter{0};

bool isZeroInteger(const variant_t& v)
{
    return v.isInteger() && v.raw() == 0;
}

} // namespace

bool isNonZero(const variant_t& value)
{
    if (value.isEmpty())
        return false;
    if (value.isInteger())
        return value.raw() != 0;
    if (value.isReal())
        return !(value.asDouble() == 0.0); // NaN compares unequal, so it counts as non-zero
    return true;
}

variant_t addValues(const variant_t& a, const variant_t& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    if (a.isInteger() && b.isInteger()) {
        // Added as unsigned 64-bit numbers (wrapping); the bits are the same for signed values.
        const std::uint64_t sum = a.raw() + b.raw();
        const bool isSigned = a.isSignedInteger() || b.isSignedInteger();
        return variant_t::fromInteger(isSigned ? olmix2::VT_I64 : olmix2::VT_U64, sum);
    }
    if (a.isReal() && b.isReal())
        return variant_t(a.asDouble() + b.asDouble());
    if (a.isInteger() && b.isReal())
        return isZeroInteger(a) ? b : variant_t(b.asDouble() + a.toDouble());
    if (a.isReal() && b.isInteger())
        return isZeroInteger(b) ? a : variant_t(a.asDouble() + b.toDouble());
    return variant_t();
}

std::wstring makeWString(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring();
}

std::wstring makeUniqueName(const std::wstring& prefix)
{
    const std::uint32_t n = g_nameCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    std::wostringstream out;
    out << prefix << n;
    return out.str();
}

} // namespace brisel_2_9
