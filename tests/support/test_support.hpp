// Helpers that tests of every folder share: a temporary working folder,
// whole files read and written in binary, and text made of records that end
// with CR LF, as the programs write them.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace test_support {

// The whole file, byte for byte; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the text byte for byte, replacing what the file held.
inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The records, each followed by CR LF.
inline std::string crlf(const std::vector<std::string>& records) {
    std::string text;
    for (const auto& r : records) text += r + "\r\n";
    return text;
}

// The records of a text whose records end with CR LF. A last record without
// CR LF fails the test and is kept with "<no CR LF>" after it, so that a
// comparison of the records shows it too.
inline std::vector<std::string> split_records(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "record without CR LF: " << text.substr(at);
            out.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// A fresh empty folder under the system's temporary folder, removed with
// everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        const auto base = std::filesystem::temp_directory_path();
        do {
            path_ = base / ("suite_test_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        } while (!std::filesystem::create_directory(path_));
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

    // A file of the folder, written or read whole.
    void write(const std::filesystem::path& name, const std::string& text) const { write_file(path_ / name, text); }
    std::string read(const std::filesystem::path& name) const { return read_file(path_ / name); }

private:
    std::filesystem::path path_;
};

}  // namespace test_support
