/*
 * Walks argv one argument at a time, sorting each into an option, a plain word or an error against
 * the two name lists given at construction. next keeps a cursor past the program name and refills
 * name_, value_ and error_ on each call, so name(), value(), error() and badValue describe only
 * the latest item and must be read before the next call.
 */
#include "text/command_line.h"

#include <algorithm>

#include "text/text.h"

namespace sg {

CommandLine::CommandLine(int argc, const char* const* argv,
                         std::initializer_list<std::string_view> flags,
                         std::initializer_list<std::string_view> valued)
    : argc_(argc), argv_(argv), flags_(flags), valued_(valued) {}

CommandLine::Item CommandLine::next() {
    if (at_ >= argc_) return Item::end;
    const std::string_view arg = argv_[at_++];
    name_ = {};
    value_ = {};
    const auto known = [](const std::vector<std::string_view>& list, std::string_view name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    if (arg.rfind("--", 0) != 0 && !(arg == "-h" && known(flags_, arg))) {
        value_ = arg;
        return Item::word;
    }
    // With no '=' eq is npos, so substr keeps the whole argument as the name; "--scale=" gives an
    // empty value, which is still an option and not an error.
    const size_t eq = arg.find('=');
    name_ = arg.substr(0, eq);
    const bool takesValue = known(valued_, name_);
    if (!takesValue && !known(flags_, name_)) {
        error_ = "unknown option " + quoted(arg);
        return Item::error;
    }
    if (eq != arg.npos) {
        if (!takesValue) {
            error_ = std::string(name_) + " takes no value";
            return Item::error;
        }
        value_ = arg.substr(eq + 1);
    } else if (takesValue) {
        if (at_ >= argc_) {
            error_ = std::string(name_) + " needs a value";
            return Item::error;
        }
        // The separate form takes the next argument whatever it looks like, so "--scale --help"
        // gives --scale the value "--help".
        value_ = argv_[at_++];
    }
    return Item::option;
}

std::string CommandLine::badValue(std::string_view hint) const {
    std::string bad = "bad value ";
    bad.append(quoted(value_)).append(" for ").append(name_);
    if (!hint.empty()) bad.append(" (").append(hint).append(")");
    return bad;
}

} // namespace sg
