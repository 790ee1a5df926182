// Helpers of the linkgroups tests: marker names and records written to a
// string. Records are joined with test_support::crlf (support/test_support.hpp).
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "textio/textio.hpp"

namespace linkgroups::testing_support {

// A name blank-padded to 20 characters.
inline std::string name20(const std::string& name) { return textio::pad(name, 20); }

// Collects what a RecordWriter writes.
struct Capture {
    std::ostringstream stream;
    textio::RecordWriter writer{stream, textio::Dialect::Marker};
    std::string text() const { return stream.str(); }
};

}  // namespace linkgroups::testing_support
