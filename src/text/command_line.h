// A front end's command line, read the same way by every one of them: `--name value` and
// `--name=value` alike, the same messages for what is wrong, and one reader of whole numbers.
#pragma once

#include <charconv>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace sg {

// A whole number in decimal digits, the whole word, in the range of T (no sign for an
// unsigned T, no spaces, no '+').
template <typename T> bool readWholeNumber(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

class CommandLine {
  public:
    // flags: the options that take no value; valued: those that take one. "-h" is an option
    // too when flags name it; any other word that does not start with "--" ("-" included)
    // is a word of its own, such as a file name.
    CommandLine(int argc, const char* const* argv, std::initializer_list<std::string_view> flags,
                std::initializer_list<std::string_view> valued);

    enum class Item { option, word, end, error };
    // The next item: an option (name(), and value() when it takes one), a word (value()), the
    // end of the line, or what is wrong (error(): an unknown option, a value missing or one
    // given to an option that takes none).
    Item next();

    std::string_view name() const { return name_; }
    std::string_view value() const { return value_; }
    const std::string& error() const { return error_; }
    // "bad value 'x' for --scale (a whole number from 1 to 16)"
    std::string badValue(std::string_view hint) const;

  private:
    int argc_;
    const char* const* argv_;
    int at_ = 1;
    std::vector<std::string_view> flags_, valued_;
    std::string_view name_, value_;
    std::string error_;
};

} // namespace sg
