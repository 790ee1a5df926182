// The segregation program end to end: scripted answers, a temporary
// working folder, whole report files compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "segregation/segregation.hpp"
#include "support/test_support.hpp"
#include "textio/textio.hpp"

namespace segregation {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempFolder;

// Copies a file into the folder under the given name.
void put(const TempFolder& folder, const fs::path& source, const std::string& name) {
    fs::copy_file(source, folder / name);
}

const fs::path kData = SUITE_TEST_DATA;

struct RunResult {
    std::string console;
};

RunResult run(const TempFolder& folder, const std::string& answers) {
    std::istringstream in(answers);
    std::ostringstream out;
    EXPECT_EQ(segregation_main(in, out, folder.path()), 0);
    return RunResult{out.str()};
}

struct Case {
    const char* name;
    const char* fixture;
    const char* input_name;
    const char* answers;
    const char* report_name;
    const char* expected;
    const char* console;  // expected console, or null
};

TEST(SegregationMain, ReportsMatchHandWorkedFiles) {
    const std::vector<Case> cases{
        // Double-reduction test; duplicate bands, no configuration, no
        // informative offspring.
        {"double reduction", "seg1.dat", "seg1.dat", "seg1\ny\nn\n", "seg1.seg", "seg1_dr.seg", "seg1_dr.console"},
        // Only the first character of an answer counts.
        {"information blocks", "seg1.dat", "seg1.dat", "seg1\nno\nYes please\n", "seg1.seg", "seg1_info.seg",
         nullptr},
        // Empty answers count as no; a marker outside the model; a 9 in band 2.
        {"outside the model", "seg2.dat", "seg2.dat", "seg2\n\n\n", "seg2.seg", "seg2.seg", nullptr},
        // The stem is the first 8 characters of the answer.
        {"long stem", "seg1.dat", "longstem.dat", "longstemXYZ\nY\nn\n", "longstem.seg", "seg1_dr.seg", nullptr},
        // An empty stem gives the names .dat and .seg.
        {"empty stem", "seg2.dat", ".dat", "\nn\nn\n", ".seg", "seg2.seg", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        put(folder, kData / c.fixture, c.input_name);
        const RunResult r = run(folder, c.answers);
        EXPECT_EQ(read_file(folder.path() / c.report_name), read_file(kData / c.expected));
        if (c.console) {
            EXPECT_EQ(r.console, read_file(kData / c.console));
        }
    }
}

TEST(SegregationMain, ConsoleWithoutTheTest) {
    TempFolder folder;
    put(folder, kData / "seg2.dat", "seg2.dat");
    EXPECT_EQ(run(folder, "seg2\nn\nn\n").console,
              " Input file name (file.dat, max 8 characters)\r\n"
              " Do you want to test for double reduction? (y/n)\r\n"
              " Do you want information on all parental genotypes examined? (y/n)\r\n"
              "Locus      1  Wide                \r\n"
              "Locus      2  Miss                \r\n");
}

// Runs and expects an input error; returns its message.
std::string run_failing(const TempFolder& folder, const std::string& answers) {
    std::istringstream in(answers);
    std::ostringstream out;
    try {
        segregation_main(in, out, folder.path());
    } catch (const textio::InputError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no input error";
    return "";
}

TEST(SegregationMain, BadInput) {
    {
        SCOPED_TRACE("missing input file: no report is created");
        TempFolder folder;
        EXPECT_NE(run_failing(folder, "nothere\nn\nn\n").find("nothere.dat"), std::string::npos);
        EXPECT_FALSE(fs::exists(folder.path() / "nothere.seg"));
    }
    {
        SCOPED_TRACE("file ends early: the earlier report stays as it was");
        TempFolder folder;
        folder.write("short.dat", "2 2\nA 2\n1 0 1 0\n1 0 1 0\nB 1\n1 0 1\n");
        folder.write("short.seg", "earlier report\r\n");
        EXPECT_NE(run_failing(folder, "short\nn\nn\n").find("short.dat"), std::string::npos);
        EXPECT_EQ(read_file(folder.path() / "short.seg"), "earlier report\r\n");
    }
    {
        SCOPED_TRACE("a value of the wrong kind");
        TempFolder folder;
        folder.write("kind.dat", "2 1\nA 1\n1 0 1 0.5x\n");
        const std::string message = run_failing(folder, "kind\nn\nn\n");
        EXPECT_NE(message.find("kind.dat"), std::string::npos) << message;
        EXPECT_NE(message.find("line 3"), std::string::npos) << message;
    }
    {
        SCOPED_TRACE("no answers");
        TempFolder folder;
        put(folder, kData / "seg1.dat", "seg1.dat");
        std::istringstream in("seg1\n");
        std::ostringstream out;
        EXPECT_THROW(segregation_main(in, out, folder.path()), textio::InputError);
    }
}

TEST(SegregationMain, ExampleData) {
    // 200 offspring, 40 markers. The first marker, uSxN01, has 105 of 196
    // informative offspring with its band: the simplex gives expected
    // counts 98 and 98 (chi-square 49/98 + 49/98 = 1.00) and takes all of
    // the posterior; the duplex (163.33 and 32.67) gives 125.00.
    TempFolder folder;
    put(folder, fs::path(SUITE_EXAMPLES) / "segdemo.dat", "segdemo.dat");
    const RunResult r = run(folder, "segdemo\ny\ny\n");
    const std::string report = read_file(folder.path() / "segdemo.seg");

    const std::string first_marker =
        "Locus      1  uSxN01              \r\n"
        "\r\n"
        "  The observed offspring band pattern: \r\n"
        "  Pattern         Count  Proportion\r\n"
        "  0 0 0 0 0 0 0 0   91   0.4643\r\n"
        "  1 0 0 0 0 0 0 0  105   0.5357\r\n";
    EXPECT_NE(report.find(first_marker), std::string::npos);
    const std::string rate_zero_rows =
        "     1000  0000     1.000000000000     1         1.00\r\n"
        "     1100  0000     0.000000000000     1       125.00\r\n"
        "\r\n"
        "Locus      2  uSxN02              \r\n";
    EXPECT_NE(report.find(rate_zero_rows), std::string::npos);

    auto count = [](const std::string& text, const std::string& what) {
        long n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(report, "\r\nLocus "), 40);
    EXPECT_EQ(count(report, " Test for double reduction\r\n"), 40);
    EXPECT_EQ(count(r.console, "\r\nLocus "), 40);
    EXPECT_EQ(count(r.console, " MLE and LODs: "), 40);
    // Every record ends with CR LF.
    EXPECT_EQ(count(report, "\n"), count(report, "\r\n"));
}

}  // namespace
}  // namespace segregation
