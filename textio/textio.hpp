// Console and file conventions shared by all seven programs.
//
// Output: every record ends with CR LF. Two kinds of records:
//   * free-format (list-directed) records: integers in 12 columns, reals in
//     24 columns (fixed form with 15 significant digits, or exponent form),
//     texts at their full length, a leading blank when a record begins with
//     a text, 80 columns at most per record;
//   * fixed-column records described by a Layout such as "1X, F5.3, 3F8.2, I4".
// The marker programs and the QTL programs differ in two details of free
// format and in how an exact halfway value is rounded (Dialect).
//
// Input: free-format reads (values separated by blanks, commas or line ends,
// null values, slash, repeat counts, quoted or bare texts) and fixed-column
// reads of single records. Every input problem throws InputError, which names
// the file and, where known, the line and the item.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace textio {

// ---------------------------------------------------------------------------
// Basics

// The marker programs (segregation, linkgroups, pairwise) and the QTL
// programs (qtlprob, qtlmodel, qtlperm, qtlpermall) write slightly
// differently; see RecordWriter.
enum class Dialect { Marker, Qtl };

// How a value exactly halfway between two printable values is rounded:
// to even (QTL programs) or away from zero (marker programs). The test is
// made on the exact binary value of the double.
enum class Rounding { HalfEven, HalfAway };

constexpr Rounding rounding_of(Dialect d) {
    return d == Dialect::Qtl ? Rounding::HalfEven : Rounding::HalfAway;
}

// A decimal threshold that the programs hold in single precision: the
// nearest float to x, widened to double. single(0.001) == 0.0010000000474974513.
constexpr double single(double x) { return static_cast<double>(static_cast<float>(x)); }

// Nearest integer of x, halves away from zero (the missing-value test
// "nearest integer is -99").
long long nearest_integer(double x);

// Text for a message: control characters (and DEL) shown as \xHH, so that a
// name read from a file or an answer never reaches the terminal raw and a
// message stays one line.
std::string printable(std::string_view text);

// An input problem: missing file, short file, value of the wrong kind.
// what() is one line: "<file>: line <n>: <reason>" (line left out when 0),
// with control characters shown by printable().
class InputError : public std::runtime_error {
public:
    InputError(std::string file, long line, std::string reason);
    const std::string& file() const { return file_; }
    long line() const { return line_; }
    const std::string& reason() const { return reason_; }

private:
    std::string file_;
    long line_;
    std::string reason_;
};

// ---------------------------------------------------------------------------
// Number and text editing (also used by tests).

// Iw: right-justified in w columns; w asterisks when it does not fit.
std::string edit_integer(long long value, int w);
// Fw.d: fixed point; a leading zero is dropped when there is no room for it
// (.5000 in F5.4); a negative value that rounds to zero loses its sign;
// w asterisks when the value does not fit (or is not a number).
std::string edit_fixed(double value, int w, int d, Rounding rounding);
// Aw (w >= 0): a longer text keeps its first w characters, a shorter one is
// right-justified after blanks. A (w < 0): the text as it stands.
std::string edit_text(std::string_view text, int w);
// Free-format items: an integer in 12 columns; a real in 24 columns.
std::string free_integer(long long value);
std::string free_real(double value, Rounding rounding);

// ---------------------------------------------------------------------------
// Items of a record

// One value to write: an integer, a real or a text. Texts are written at
// their full length, so pad names to their declared width before writing.
class Item {
public:
    Item(int v) : v_(static_cast<long long>(v)) {}
    Item(long v) : v_(static_cast<long long>(v)) {}
    Item(long long v) : v_(v) {}
    Item(unsigned v) : v_(static_cast<long long>(v)) {}
    Item(unsigned long v) : v_(static_cast<long long>(v)) {}
    Item(double v) : v_(v) {}
    Item(const char* s) : v_(std::string_view(s)) {}
    Item(std::string_view s) : v_(s) {}
    Item(const std::string& s) : v_(std::string_view(s)) {}
    Item(bool) = delete;
    Item(float) = delete;  // thresholds go through single() explicitly

    bool is_integer() const { return std::holds_alternative<long long>(v_); }
    bool is_real() const { return std::holds_alternative<double>(v_); }
    bool is_text() const { return std::holds_alternative<std::string_view>(v_); }
    long long integer() const { return std::get<long long>(v_); }
    double real() const { return std::get<double>(v_); }
    std::string_view text() const { return std::get<std::string_view>(v_); }

private:
    std::variant<long long, double, std::string_view> v_;
};

// ---------------------------------------------------------------------------
// Fixed-column layouts

// A record layout written as field codes, parsed once:
//   Iw      integer right-justified in w columns
//   Fw.d    real in fixed point
//   Aw      text in w columns (shorter: right-justified; longer: cut)
//   A       text at its full length
//   nX      n blanks (a skip at the end of the items adds nothing)
//   "text"  or 'text': written unchanged
//   k<code> or k(<codes>): repeat count
// Codes are separated by commas. Example: "1X, 8I2, 1X, I4, 1X, F8.4".
// Writing stops at the first data field for which no item is left. When
// items remain after the last field, the record ends and writing goes on in
// a new record from the last top-level parenthesised group (with its repeat
// count) to the end of the layout, or from the start when there is no group.
class Layout {
public:
    explicit Layout(std::string_view spec);
    ~Layout();
    Layout(const Layout&);
    Layout& operator=(const Layout&);
    Layout(Layout&&) noexcept;
    Layout& operator=(Layout&&) noexcept;

    // Field codes as parsed (for input): data fields only, repeats unrolled,
    // with the column where each starts. Used by read_fixed.
    struct Field {
        char code;      // 'I', 'F', 'A'
        int width;      // -1 for A without width
        int decimals;   // for F
        int column;     // 0-based first column in the record
    };
    const std::vector<Field>& input_fields() const;

    struct Node;  // parsed form (implementation detail)
    const Node& root() const { return *root_; }

private:
    std::unique_ptr<Node> root_;
    std::vector<Field> input_fields_;
};

// ---------------------------------------------------------------------------
// Writing

// Writes records to a stream in one dialect.
//
// Free format: a record that begins with a text begins with one blank; no
// separator is added between items, except that the QTL dialect adds one
// blank between a number and a text that follows it. A record holds at most
// 80 columns: an item that does not fit begins a new record, and a text
// longer than a record is split, each continuation beginning with a blank.
// An empty free-format write gives an empty record (Marker) or a record of
// one blank (Qtl).
class RecordWriter {
public:
    RecordWriter(std::ostream& out, Dialect dialect);

    Dialect dialect() const { return dialect_; }
    Rounding rounding() const { return rounding_of(dialect_); }

    // One free-format write.
    void free(std::initializer_list<Item> items) { free(std::span<const Item>(items.begin(), items.size())); }
    void free(std::span<const Item> items);
    // A free-format write without items.
    void empty() { free(std::span<const Item>()); }

    // One fixed-column write (one or more records, see Layout).
    void fixed(const Layout& layout, std::initializer_list<Item> items) {
        fixed(layout, std::span<const Item>(items.begin(), items.size()));
    }
    void fixed(const Layout& layout, std::span<const Item> items);

    // A finished record, written as it stands, then CR LF.
    void record(std::string_view text);

    // The text of a fixed-column write without writing it (one string per
    // record, no CR LF).
    std::vector<std::string> format(const Layout& layout, std::span<const Item> items) const;
    std::vector<std::string> format_free(std::span<const Item> items) const;

    std::ostream& stream() { return out_; }
    void flush();

private:
    std::ostream& out_;
    Dialect dialect_;
};

// ---------------------------------------------------------------------------
// Reading

// The value of one fixed-column input field.
using FieldValue = std::variant<long long, double, std::string>;

// Reads a text file (LF or CR LF line ends) by records. A byte-order mark at
// the start and a carriage return that does not end a line (CR-only line
// ends) are refused with a message that names the cause. Free-format reads
// (statements) and fixed-column reads of single records can be mixed; every
// read starts on a new record.
class InputFile {
public:
    // `name` is what messages call the file (the file name as the user gave it).
    InputFile(std::istream& in, std::string name);
    // Opens `path` for reading; throws InputError naming `display_name` when
    // it does not exist, is a folder or cannot be read. Programs open their
    // inputs through RunFiles, which also keeps the file's identity.
    static std::unique_ptr<InputFile> open(const std::filesystem::path& path, std::string display_name);

    const std::string& name() const { return name_; }
    long line() const { return line_no_; }

    class Statement;
    // Begins one free-format read; it starts on the next record.
    Statement statement();

    // The next whole record (line end removed), or nothing at the end of the file.
    std::optional<std::string> next_record();
    // The next record, read with a fixed-column layout (input codes I, F, A, X):
    // a record shorter than the layout reads as if filled out with blanks; blank
    // columns in a numeric field are ignored and an all-blank field reads as 0;
    // an F field without a decimal point has `d` implied decimals.
    // `what` names the record in messages.
    std::vector<FieldValue> read_fixed(const Layout& layout, std::string_view what);

    [[noreturn]] void fail(std::string reason) const;  // InputError at the current line

private:
    std::istream& in_;
    std::unique_ptr<std::ifstream> owned_;
    std::string name_;
    long line_no_ = 0;
    std::string line_;
    std::size_t pos_ = 0;
    bool have_line_ = false;  // a record is partly consumed by the current statement
    bool at_eof_ = false;
    bool read_line();
    friend class Statement;
};

// One free-format read. Items are taken in order; the read goes on over the
// following records until every item asked for has a value. A null value
// (two commas in a row) or a slash leaves the target unchanged. Call end()
// (or let the Statement go) to pass over the rest of the last record. A read
// that asks for no item at all (an empty list) passes over one record.
class InputFile::Statement {
public:
    explicit Statement(InputFile& file);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Each reads the next item into `target`; `what` names it in messages
    // ("number of offspring", "score of offspring 3 for band 2 of marker 7").
    // False when the file gives no value (a null value or a slash) and the
    // target is left unchanged.
    bool get(int& target, std::string_view what);
    bool get(long long& target, std::string_view what);
    bool get(double& target, std::string_view what);
    // A text item, cut or blank-padded to `width` characters.
    bool get(std::string& target, std::size_t width, std::string_view what);

    // Conveniences: value read, or `current` when the item is null.
    int integer(std::string_view what, int current = 0);
    double real(std::string_view what, double current = 0.0);
    std::string text(std::size_t width, std::string_view what);

    void end();

private:
    InputFile& file_;
    bool ended_ = false;
    bool asked_ = false;  // an item was asked for
    bool slashed_ = false;
    long long repeat_left_ = 0;
    bool repeat_null_ = false;
    std::string repeat_value_;
    bool repeat_quoted_ = false;
    bool last_was_comma_ = true;  // start of a read counts as after a separator comma
    // Returns false for a null value; fills `raw`/`quoted` otherwise.
    bool next(std::string& raw, bool& quoted, std::string_view what);
};

// ---------------------------------------------------------------------------
// Console dialogue and file names

// Line-oriented console: prompts are free-format records; each answer is one
// line.
class Console {
public:
    Console(std::istream& in, std::ostream& out, Dialect dialect);

    RecordWriter& out() { return writer_; }
    void prompt(std::string_view text) { writer_.free({text}); writer_.flush(); }

    // The answer line (line end removed). End of input is an InputError.
    std::string answer_line(std::string_view what);
    // A file-name stem: the first 8 characters of the answer line, blank-padded.
    // A stem holding a control character (a NUL would cut the file name) is
    // refused with InputError before any file is opened.
    std::string stem(std::string_view what = "file-name stem");
    // A yes/no answer: the first character of the line (a blank for an empty
    // line); yes only for "y" or "Y".
    bool yes_no(std::string_view what);
    // One free-format read of an integer (may run over several lines).
    int integer(std::string_view what);

private:
    InputFile in_;
    RecordWriter writer_;
};

// File name from a stem: the stem without trailing blanks, then the suffix.
std::string file_name(std::string_view stem, std::string_view suffix);
// The stem's first 8 characters, blank-padded to 8.
std::string make_stem(std::string_view answer);
// Text cut or blank-padded to `width` characters.
std::string pad(std::string_view text, std::size_t width);
// Text without trailing blanks.
std::string_view rtrim(std::string_view text);

// An output of a run, written under a temporary name beside its final name
// (binary, so that records end exactly with CR LF). Made by
// RunFiles::create_output; RunFiles::commit puts it in place. A name that
// stands for a device or a pipe (/dev/null, say) is written directly: it
// holds no earlier output to keep.
class OutputFile {
public:
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // removes the temporary file unless it was put in place

    RecordWriter& writer() { return writer_; }
    const std::string& name() const { return name_; }
    const std::filesystem::path& path() const { return path_; }

    // Closes the temporary file; InputError naming the file when anything
    // could not be written (a full disk), so that a run never reports
    // success over a cut report.
    void finish();

private:
    friend class RunFiles;
    OutputFile(std::filesystem::path path, std::string display_name, Dialect dialect, bool direct);
    void put_in_place();

    std::filesystem::path path_;
    std::filesystem::path temp_;
    std::string name_;
    int cleanup_slot_ = -1;
    bool placed_ = false;
    std::unique_ptr<std::ofstream> stream_;
    RecordWriter writer_;
};

// The files of one run. Inputs are opened through it, so that it knows their
// identity; outputs are written under temporary names in their own folders
// and put in place together by commit() when the run has ended well. A run
// that fails (bad input, full disk, a console that takes no output) leaves
// every earlier file of the same name as it was: the destructor removes the
// temporary files and any folder it made that is still empty. No output may
// take the place of an input of the run, whatever name either goes by.
class RunFiles {
public:
    RunFiles();
    ~RunFiles();
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;

    std::unique_ptr<InputFile> open_input(const std::filesystem::path& path, std::string display_name);

    // A new output for `path` (a later output of the same path replaces an
    // earlier one). Its folder is made when missing. A symbolic link is
    // followed: the file it points to is replaced, the link stays. Throws InputError when
    // the final name is a folder, is one of the run's inputs, or cannot be
    // written.
    OutputFile& create_output(const std::filesystem::path& path, std::string display_name, Dialect dialect);

    // Finishes every output, checks that `console` took every record, and
    // then renames the temporary files over the final names. Throws
    // InputError, leaving every final name as it was, when an output or the
    // console could not be written in full.
    void commit(std::ostream& console);

private:
    struct InputIdentity;
    std::vector<InputIdentity> inputs_;
    std::vector<std::unique_ptr<OutputFile>> outputs_;
    std::vector<std::filesystem::path> made_folders_;
    std::vector<int> folder_slots_;
    bool committed_ = false;
    void check_not_an_input(const OutputFile& output) const;
};

// The console stream took every record: flushes it and throws InputError
// ("standard output: could not be written in full") when it did not.
void check_console(std::ostream& console);

// Runs a program's main routine with the process's console and working
// folder, and turns failures into one line on stderr and a non-zero status:
// InputError and other runtime errors give status 2, and so does a console
// that could not be written. A closed standard stream is made to fail
// rather than be taken by a file; a broken pipe is an error, not a signal;
// an interrupt removes the run's temporary files before the program ends.
int run_program(std::string_view program,
                int (*main_routine)(std::istream&, std::ostream&, const std::filesystem::path&));

}  // namespace textio
