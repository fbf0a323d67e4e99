// Doubles in scripts: the C library's way (the browser build's) writes and reads exactly what
// the standard conversions do.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "text/double_text.h"

namespace sg {
namespace {

// The standard conversion's text for v, used as the reference.
std::string shortest(double v) {
    std::string s;
    appendShortest(s, v);
    return s;
}

// The text from the C library conversion, which must match shortest exactly.
std::string byPrintf(double v) {
    std::string s;
    appendShortestByPrintf(s, v);
    return s;
}

TEST(DoubleText, ThePrintfWayWritesWhatTheStandardWayWrites) {
    // Fixed values covering both zeros, fractions with no exact binary form, the switch points
    // around 1e16 to 1e22, subnormals down to 5e-324, and the largest double. Each value is also
    // checked negated.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -3.0,
                             0.25,
                             0.1,
                             1.5,
                             2.75,
                             0.7071,
                             1.0 / 3,
                             100.0,
                             123456.0,
                             1e15,
                             1e16,
                             1e17,
                             1e20,
                             1e21,
                             1e22,
                             1.5e300,
                             1e-5,
                             1e-4,
                             0.001,
                             1.25e-7,
                             5e-324,
                             2.5e-310,
                             std::numeric_limits<double>::max(),
                             123456789012.0,
                             9007199254740993.0,
                             4.35,
                             0.30000000000000004};
    for (const double v : values) {
        EXPECT_EQ(byPrintf(v), shortest(v)) << v;
        EXPECT_EQ(byPrintf(-v), shortest(-v)) << -v;
    }
    // 20000 random bit patterns from a fixed seed; infinities and NaNs are skipped. ASSERT stops
    // at the first mismatch and prints the bit pattern so the case can be rerun.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const double v = std::bit_cast<double>(random());
        if (!std::isfinite(v)) continue;
        ASSERT_EQ(byPrintf(v), shortest(v)) << std::bit_cast<uint64_t>(v);
    }
}

// The words include malformed forms, overflow and underflow, and text libraries often accept, such
// as hex, inf, nan and leading spaces.
TEST(DoubleText, ThePrintfWayReadsWhatTheStandardWayReads) {
    const char* words[] = {"0",    "-0",   "1",        "0.25",  "-3.5",   ".5",    "5.",   "1e5",
                           "1E-3", "1e+2", "2.5e-310", "1e400", "1e-400", "",      "-",    ".",
                           "e5",   "1e",   "1e+",      "+1",    " 1",     "1 ",    "0x10", "inf",
                           "nan",  "1..2", "--1",      "1e5.5", "12abc",  "0.1e-2"};
    for (const char* w : words) {
        double a = 42, b = 42;
        const bool standard = readDecimal(w, a);
        // The C library reader must succeed exactly when the standard reader succeeds with a
        // finite result, so a word the standard reader turns into infinity must be refused.
        EXPECT_EQ(readDecimalByStrtod(w, b), standard && std::isfinite(a)) << "'" << w << "'";
        if (standard && std::isfinite(a)) {
            // Bits are compared rather than values, so -0 and 0 must also agree.
            EXPECT_EQ(std::bit_cast<uint64_t>(a), std::bit_cast<uint64_t>(b)) << w;
        }
    }
}

} // namespace
} // namespace sg
