// Doubles in the script language's text: written as the shortest text that reads back as the
// same double, read in plain decimal form only. A compiler whose library lacks the standard
// conversions for doubles (the browser build's) gets the same text through the C library.
#pragma once

#include <string>
#include <string_view>

namespace sg {

// Appends the shortest text that reads back as value: fixed or scientific, whichever is
// shorter, as std::to_chars writes it ("0.25", "-3", "1e+20").
void appendShortest(std::string& out, double value);
// Reads the whole of text as a decimal number (a '-', digits, a point, an exponent; no '+',
// no spaces, no hex). False when it is not one or does not fit a double.
bool readDecimal(std::string_view text, double& value);

// The same through the C library, whatever the standard library has; for the tests.
void appendShortestByPrintf(std::string& out, double value);
bool readDecimalByStrtod(std::string_view text, double& value);

} // namespace sg
