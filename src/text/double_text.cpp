#include "text/double_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace sg {

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
void appendShortest(std::string& out, double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

bool readDecimal(std::string_view text, double& value) {
    const char* end = text.data() + text.size();
    double got = 0;
    const auto result = std::from_chars(text.data(), end, got);
    if (result.ec != std::errc() || result.ptr != end) return false;
    value = got;
    return true;
}
#else
void appendShortest(std::string& out, double value) {
    appendShortestByPrintf(out, value);
}

bool readDecimal(std::string_view text, double& value) {
    return readDecimalByStrtod(text, value);
}
#endif

void appendShortestByPrintf(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan")
                                 : (value < 0 ? "-inf" : "inf");
        return;
    }
    // The fewest significant digits that read back as the same double.
    char sci[40];
    int digits = 1;
    for (; digits < 17; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, value);
        if (std::strtod(sci, nullptr) == value) break;
    }
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, value);
    // sci is [-]d[.ddd]e(+|-)xx: take its digits and exponent apart.
    const std::string s = sci;
    const bool negative = s[0] == '-';
    const size_t e = s.find('e');
    std::string mantissa;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (s[i] != '.') mantissa += s[i];
    const int exponent = std::atoi(s.c_str() + e + 1);
    // The fixed form of the same digits.
    std::string fixed = negative ? "-" : "";
    if (exponent >= 0) {
        const size_t whole = static_cast<size_t>(exponent) + 1;
        if (mantissa.size() <= whole) {
            // A whole number: its exact digits, which read back as well as zeros would and
            // are nearer the value (as the standard way writes them).
            char exact[400];
            std::snprintf(exact, sizeof exact, "%.0f", std::fabs(value));
            fixed += exact;
        } else {
            fixed.append(mantissa, 0, whole);
            fixed += '.';
            fixed.append(mantissa, whole);
        }
    } else {
        fixed += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
    }
    // The scientific form as printf writes it, with no trailing zeros.
    std::string scientific = negative ? "-" : "";
    scientific += mantissa[0];
    if (mantissa.size() > 1) {
        scientific += '.';
        scientific.append(mantissa, 1);
    }
    scientific.append(s, e);
    // The shorter of the two; fixed when they tie.
    out += scientific.size() < fixed.size() ? scientific : fixed;
}

bool readDecimalByStrtod(std::string_view text, double& value) {
    // Only what std::from_chars reads: strtod would also take spaces, '+', hex and words.
    size_t i = 0, n = text.size();
    auto digitsFrom = [&](size_t& at) {
        const size_t start = at;
        while (at < n && text[at] >= '0' && text[at] <= '9') ++at;
        return at - start;
    };
    if (i < n && text[i] == '-') ++i;
    size_t mantissaDigits = digitsFrom(i);
    if (i < n && text[i] == '.') {
        ++i;
        mantissaDigits += digitsFrom(i);
    }
    if (mantissaDigits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (digitsFrom(i) == 0) return false;
    }
    if (i != n) return false;
    const std::string copy(text);
    errno = 0;
    const double got = std::strtod(copy.c_str(), nullptr);
    // Out of range: beyond the largest double, or too small for any but zero. A subnormal
    // number is read as it is.
    if (errno == ERANGE && (got == 0 || std::isinf(got))) return false;
    value = got;
    return true;
}

} // namespace sg
