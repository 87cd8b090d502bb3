#include "core/variant_utils.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <sstream>

#include "tarn/sum_arithmetic.h"

namespace brisel_2_9 {
namespace {

std::atomic<std::uint32_t> g_nameCounter{0};

bool isZeroInteger(const variant_t& v)
{
    return v.isInteger() && v.raw() == 0;
}

} // namespace

variant_t addValues(const variant_t& a, const variant_t& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    if (a.isInteger() && b.isInteger()) {
        // Held at the ends of the result's range: a total that overflows reads as the largest (or
        // smallest) value, never as a small wrapped one. Unsigned totals stop where the engine's
        // and the provider's sums stop, so a total is the same wherever it was added.
        if (!a.isSignedInteger() && !b.isSignedInteger())
            return variant_t::fromInteger(olmix2::VT_U64, tarn_1_18::saturatingAdd(a.raw(), b.raw()));
        const auto wide = [](const variant_t& v) {
            return v.isSignedInteger() ? __int128(std::int64_t(v.raw())) : __int128(v.raw());
        };
        const __int128 held = std::clamp<__int128>(wide(a) + wide(b), INT64_MIN, INT64_MAX);
        return variant_t::fromInteger(olmix2::VT_I64, std::uint64_t(std::int64_t(held)));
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
