// Helpers for the tests of qtlmodel, qtlperm and qtlpermall: a temporary
// working folder with a configuration file and trait files, and the records
// of what the programs write.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../qtl_regression/store_builder.hpp"
#include "qtlprob/configuration_file.hpp"

namespace scan_fixture {

using Records = std::vector<std::string>;

// The records of a text whose records end with CR LF; a last record without
// CR LF fails the test.
inline Records records(const std::string& text) {
    Records out;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "record without CR LF: " << text.substr(at);
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// The text of records, each ended by CR LF.
inline std::string text_of(const Records& records) {
    std::string text;
    for (const auto& r : records) text += r + "\r\n";
    return text;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A fresh empty folder, removed at the end.
class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("qtlscan_test_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // tempqtl/test.txt as qtlprob writes it.
    void write_store(const qtl_regression::ConfigurationStore& store) const {
        qtlprob::write_configuration_file(store, path_);
    }
    // A trait file of one trait: the count, the name, and per offspring its
    // number and value.
    void write_one_trait(const std::string& stem, const std::string& name, const std::vector<double>& values) const {
        std::ostringstream s;
        s << "1\r\n" << name << "\r\n";
        for (std::size_t i = 0; i < values.size(); ++i) s << i + 1 << ' ' << values[i] << "\r\n";
        write_file(path_ / (stem + ".qua"), s.str());
    }

private:
    std::filesystem::path path_;
};

}  // namespace scan_fixture
