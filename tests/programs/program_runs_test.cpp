// The built programs run as processes on the example data: a run that fails
// (bad input, a full disk, a console that takes no output, a file-name stem
// that cannot be a name) ends with one line on stderr and status 2, and
// leaves the folder exactly as it was: every input, every earlier output
// (tempqtl/test.txt included), and no temporary file.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempFolder;
using test_support::write_file;

// Every file of a folder with its contents, folders as "name/".
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const fs::path& folder) {
    Snapshot s;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().lexically_relative(folder).string();
        if (e.is_directory())
            s[name + "/"] = "";
        else
            s[name] = read_file(e.path());
    }
    return s;
}

// The names in which two snapshots differ, for a readable failure.
std::string differences(const Snapshot& a, const Snapshot& b) {
    std::string out;
    for (const auto& [name, text] : a)
        if (!b.count(name))
            out += " gone:" + name;
        else if (b.at(name) != text)
            out += " changed:" + name;
    for (const auto& [name, text] : b)
        if (!a.count(name)) out += " new:" + name;
    return out;
}

enum class Console { null, full, closed };

struct Outcome {
    int status = -1;
    std::string err;
};

// Runs `program` in `folder` with `answers` on its standard input. The
// program's standard output goes to /dev/null, to /dev/full or is closed;
// `size_limit` > 0 limits the size of every file it writes (a full disk).
Outcome run(const std::string& program, const fs::path& folder, const std::string& answers,
        Console console = Console::null, long size_limit = 0) {
    static TempFolder io;
    write_file(io / "answers", answers);
    const std::string exe = std::string(SUITE_PROGRAMS_DIR) + "/" + program;
    const std::string in = (io / "answers").string();
    const std::string err = (io / "err").string();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int fd_in = open(in.c_str(), O_RDONLY);
        const int fd_err = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd_in, 0);
        dup2(fd_err, 2);
        if (console == Console::closed) {
            close(1);
        } else {
            const int fd_out = open(console == Console::full ? "/dev/full" : "/dev/null", O_WRONLY);
            dup2(fd_out, 1);
        }
        if (size_limit > 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(size_limit), static_cast<rlim_t>(size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execl(exe.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.err = read_file(err);
    return r;
}

struct Program {
    std::string name;
    std::string answers;  // the example answers
    std::string input;    // the input that a failing run finds broken
};

const std::vector<Program>& programs() {
    static const std::vector<Program> list = [] {
        const std::vector<std::pair<std::string, std::string>> inputs = {
            {"segregation", "segdemo.dat"}, {"linkgroups", "lgdemo.loc"},  {"pairwise", "pwdemo.loc"},
            {"qtlprob", "qtldemo.map"},     {"qtlmodel", "qtldemt1.qua"}, {"qtlperm", "qtldemt1.qua"},
            {"qtlpermall", "qtldemt2.qua"},
        };
        std::vector<Program> out;
        for (const auto& [name, input] : inputs)
            out.push_back({name, read_file(fs::path(SUITE_EXAMPLES) / (name + ".answers")), input});
        return out;
    }();
    return list;
}

// A folder holding the example data and the outputs of a good run of every
// program, made once; each test works on its own copy.
class ProgramRuns : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        examples_ = new TempFolder;
        for (const auto& e : fs::directory_iterator(SUITE_EXAMPLES)) {
            const std::string ext = e.path().extension().string();
            if (ext == ".dat" || ext == ".loc" || ext == ".map" || ext == ".qua")
                fs::copy_file(e.path(), *examples_ / e.path().filename());
        }
        for (const auto& p : programs()) {
            const Outcome r = run(p.name, examples_->path(), p.answers);
            ASSERT_EQ(r.status, 0) << p.name << ": " << r.err;
        }
    }
    static void TearDownTestSuite() {
        delete examples_;
        examples_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(examples_, nullptr);
        fs::copy(examples_->path(), folder.path(), fs::copy_options::recursive);
        before = snapshot(folder.path());
        ASSERT_TRUE(before.count("tempqtl/test.txt"));
        ASSERT_TRUE(before.count("segdemo.seg"));
    }

    static TempFolder* examples_;
    TempFolder folder;
    Snapshot before;
};
TempFolder* ProgramRuns::examples_ = nullptr;

// An answer whose stem holds a NUL would name the input and the report
// alike ("t1"): the run ends before any file is opened.
TEST_F(ProgramRuns, AStemWithAControlCharacterOpensNoFile) {
    folder.write("t1", "3 1\r\n");
    before = snapshot(folder.path());
    for (const auto& p : programs()) {
        const std::string rest = p.answers.substr(p.answers.find('\n'));
        const Outcome r = run(p.name, folder.path(), std::string("t1\0z", 4) + rest);
        EXPECT_EQ(r.status, 2) << p.name;
        EXPECT_EQ(r.err, p.name + ": console input: line 1: the file-name stem 't1\\x00z' holds a control character; "
                                  "a file name cannot hold one\n");
        EXPECT_EQ(differences(before, snapshot(folder.path())), "") << p.name;
    }
}

// The input is cut in half: the run fails reading it, after the outputs of
// the run were begun.
TEST_F(ProgramRuns, AFailedRunLeavesEveryEarlierOutputAsItWas) {
    for (const auto& p : programs()) {
        const std::string whole = folder.read(p.input);
        folder.write(p.input, whole.substr(0, whole.size() / 2));
        const Snapshot broken = snapshot(folder.path());
        const Outcome r = run(p.name, folder.path(), p.answers);
        EXPECT_EQ(r.status, 2) << p.name;
        EXPECT_TRUE(std::regex_match(r.err, std::regex(p.name + ": " + p.input + ": line [0-9]+: [^\n]+\n")))
            << r.err;
        EXPECT_EQ(differences(broken, snapshot(folder.path())), "") << p.name;
        folder.write(p.input, whole);
    }
}

TEST_F(ProgramRuns, AFullDiskLeavesEveryEarlierOutputAsItWas) {
    for (const auto& p : programs()) {
        const Outcome r = run(p.name, folder.path(), p.answers, Console::null, 512);
        EXPECT_EQ(r.status, 2) << p.name;
        EXPECT_TRUE(std::regex_match(r.err, std::regex(p.name + ": [^ ]+: could not be written in full\n"))) << r.err;
        EXPECT_EQ(differences(before, snapshot(folder.path())), "") << p.name;
    }
}

TEST_F(ProgramRuns, AConsoleThatTakesNoOutputFailsTheRun) {
    for (const Console console : {Console::full, Console::closed}) {
        for (const auto& p : programs()) {
            const Outcome r = run(p.name, folder.path(), p.answers, console);
            EXPECT_EQ(r.status, 2) << p.name;
            EXPECT_EQ(r.err, p.name + ": standard output: could not be written in full\n");
            EXPECT_EQ(differences(before, snapshot(folder.path())), "") << p.name;
        }
    }
}

// The report's name and the trait file are one file (a hard link): the run
// refuses to write over its input.
TEST_F(ProgramRuns, NoReportIsWrittenOverAnInput) {
    fs::remove(folder / "qtldemt1altQTL.out");
    fs::create_hard_link(folder / "qtldemt1.qua", folder / "qtldemt1altQTL.out");
    before = snapshot(folder.path());
    const Outcome r = run("qtlmodel", folder.path(), "qtldemt1\n2\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "qtlmodel: qtldemt1altQTL.out: is the input file qtldemt1.qua of this run; it is not written over\n");
    EXPECT_EQ(differences(before, snapshot(folder.path())), "");
}

// An interrupt while the run waits for an answer, with the report of a
// refused stem begun: the program ends by the signal and leaves nothing.
TEST_F(ProgramRuns, AnInterruptedRunLeavesNoTemporaryFile) {
    int to_program[2];
    int from_program[2];
    ASSERT_EQ(pipe(to_program), 0);
    ASSERT_EQ(pipe(from_program), 0);
    const std::string exe = std::string(SUITE_PROGRAMS_DIR) + "/qtlmodel";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.path().c_str()) != 0) _exit(126);
        dup2(to_program[0], 0);
        dup2(from_program[1], 1);
        close(to_program[1]);
        close(from_program[0]);
        execl(exe.c_str(), "qtlmodel", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(to_program[0]);
    close(from_program[1]);
    // qtldemo.qua holds three traits: the stem is refused and asked again.
    const std::string answers = "qtldemo\n2\n";
    ASSERT_EQ(write(to_program[1], answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    std::string console;
    char buffer[256];
    while (console.find("This program is for one trait at a time.") == std::string::npos) {
        const ssize_t n = read(from_program[0], buffer, sizeof buffer);
        ASSERT_GT(n, 0) << console;
        console.append(buffer, static_cast<std::size_t>(n));
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(to_program[1]);
    close(from_program[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(differences(before, snapshot(folder.path())), "");
}

}  // namespace
