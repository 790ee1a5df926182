// Test helpers: records written to a string, compared as whole lines.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "textio/textio.hpp"

namespace linkgroups::testing_support {

// Joins records with CR LF after each, as the files hold them.
inline std::string crlf(const std::vector<std::string>& records) {
    std::string text;
    for (const auto& r : records) text += r + "\r\n";
    return text;
}

// A name blank-padded to 20 characters.
inline std::string name20(const std::string& name) { return textio::pad(name, 20); }

// Collects what a RecordWriter writes.
struct Capture {
    std::ostringstream stream;
    textio::RecordWriter writer{stream, textio::Dialect::Marker};
    std::string text() const { return stream.str(); }
};

}  // namespace linkgroups::testing_support
