// Reading: free-format reads over records, fixed-column records, the
// console dialogue, file names and the program frame.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <istream>
#include <limits>

#include "textio/textio.hpp"

namespace textio {

// ---------------------------------------------------------------------------

namespace {
std::string error_text(const std::string& file, long line, const std::string& reason) {
    std::string s = printable(file);
    if (line > 0) s += ": line " + std::to_string(line);
    s += ": " + printable(reason);
    return s;
}

// The cast to unsigned char keeps bytes from 0x80 up, such as UTF-8 sequences, from counting as
// control characters where char is signed.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// One leading plus sign is dropped because std::from_chars does not accept it. The whole text must
// be consumed and must fit in long long, so "12a", "" and an overflowing value all give false.
bool parse_integer(std::string_view s, long long& v) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    auto res = std::from_chars(first, last, v);
    return res.ec == std::errc() && res.ptr == last;
}

// A Fortran real constant: optional sign, digits with an optional point,
// optional exponent letter E or D with an optional signed exponent.
bool parse_real(std::string_view s, double& v) {
    // This is a copy because the exponent letter is rewritten to 'e' in place: std::from_chars
    // does not read D as an exponent.
    std::string t(s);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    }
    // The count covers digits on both sides of the point, so ".5" and "5." are accepted while "."
    // or a lone sign is rejected.
    if (digits == 0) return false;
    // Anything after the mantissa must be an exponent letter followed by at least one digit, and
    // the text must end there. "1.5x", "1E" and "1E+" all fail.
    if (i < t.size()) {
        if (t[i] != 'e' && t[i] != 'E' && t[i] != 'd' && t[i] != 'D') return false;
        t[i] = 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t edigits = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++edigits;
        if (edigits == 0 || i != t.size()) return false;
    }
    // Skips a leading plus sign, which std::from_chars rejects. t is not empty here because at
    // least one digit was found.
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    auto res = std::from_chars(first, t.data() + t.size(), v);
    return res.ec == std::errc() && res.ptr == t.data() + t.size() && std::isfinite(v);
}

// The value as it appears in a message: at most 40 characters (the message
// shows control characters escaped).
std::string quoted_for_message(std::string_view s) {
    // Only the first 40 characters are kept, and "..." marks that the value was cut. The escaping
    // is done later, when error_text passes the message through printable.
    std::string t(s.substr(0, 40));
    if (s.size() > 40) t += "...";
    return "'" + t + "'";
}
}  // namespace

// Each control byte becomes \x and two lowercase hex digits, so a line feed shows as "\x0a". Every
// other byte is copied unchanged.
std::string printable(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (!is_control(c)) {
            s += c;
            continue;
        }
        const auto u = static_cast<unsigned char>(c);
        s += "\\x";
        s += kHex[u >> 4];
        s += kHex[u & 0xf];
    }
    return s;
}

// The base is built before the members, so error_text still sees file and reason before they are
// moved into file_ and reason_.
InputError::InputError(std::string file, long line, std::string reason)
    : std::runtime_error(error_text(file, line, reason)),
      file_(std::move(file)),
      line_(line),
      reason_(std::move(reason)) {}

// ---------------------------------------------------------------------------

InputFile::InputFile(std::istream& in, std::string name) : in_(in), name_(std::move(name)) {}

// A folder is rejected with its own message before any open is tried. If is_directory fails, it
// reports false and the open below produces the error. The stream is opened in binary mode, so a
// CR reaches read_line, which removes it.
std::unique_ptr<InputFile> InputFile::open(const std::filesystem::path& path, std::string display_name) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw InputError(display_name, 0, "is a folder, not a file");
    auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!stream->is_open()) throw InputError(display_name, 0, "cannot open the file (it does not exist or cannot be read)");
    auto file = std::make_unique<InputFile>(*stream, std::move(display_name));
    // The InputFile holds a reference to this ifstream. owned_ keeps the stream alive for as long
    // as the InputFile exists; moving the unique_ptr leaves the stream where it is.
    file->owned_ = std::move(stream);
    return file;
}

// Once the end is reached the call keeps returning false without touching the stream again. Each
// successful call strips one trailing CR (CR LF line ends), counts the record in line_no_ and
// resets the scan position pos_ to the start.
bool InputFile::read_line() {
    if (at_eof_) return false;
    if (!std::getline(in_, line_)) {
        at_eof_ = true;
        line_.clear();
        return false;
    }
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    ++line_no_;
    pos_ = 0;
    if (line_no_ == 1) {
        // A byte-order mark (UTF-8, UTF-16 or UTF-32) would be read as part
        // of the first item.
        const std::string_view head(line_);
        if (head.starts_with("\xEF\xBB\xBF") || head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF") ||
            head.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
            fail("the file begins with a byte-order mark; save it as plain text without one");
    }
    // A carriage return inside a record: the file has CR-only line ends, so
    // what looks like one record would run over many lines.
    if (line_.find('\r') != std::string::npos)
        fail("a carriage return without a line feed (CR-only line ends); save the file with LF or CR LF line ends");
    return true;
}

// Always throws, carrying the number of the record read last, or 0 before any record.
void InputFile::fail(std::string reason) const { throw InputError(name_, line_no_, std::move(reason)); }

InputFile::Statement InputFile::statement() { return Statement(*this); }

// Clears have_line_, so a later free-format read starts on a fresh record instead of the rest of
// this one. The result is a copy of the whole record, or nullopt at the end of the file.
std::optional<std::string> InputFile::next_record() {
    have_line_ = false;
    if (!read_line()) return std::nullopt;
    return line_;
}

// Reads exactly one record. Field columns count from 0, and a negative width takes the rest of the
// record. A field that begins past the end of the record is empty, so it reads as blanks, zero or
// an all-blank text.
std::vector<FieldValue> InputFile::read_fixed(const Layout& layout, std::string_view what) {
    auto rec = next_record();
    if (!rec) throw InputError(name_, line_no_, "the file ends before " + std::string(what));
    std::vector<FieldValue> values;
    for (const auto& f : layout.input_fields()) {
        std::string field;
        const auto col = static_cast<std::size_t>(f.column);
        if (col < rec->size()) field = rec->substr(col, f.width < 0 ? std::string::npos : static_cast<std::size_t>(f.width));
        if (f.code == 'A') {
            // A text field cut short by the end of the record is filled out with blanks to its
            // full width.
            if (f.width > 0) field.resize(static_cast<std::size_t>(f.width), ' ');
            values.emplace_back(field);
            continue;
        }
        // Numeric field: blanks are ignored, an all-blank field is zero.
        std::string digits;
        for (char c : field)
            if (!is_blank(c)) digits += c;
        // Columns are shown counting from 1: a field at column 0 with width 5 is reported as
        // "columns 1-5".
        auto where = [&] {
            return std::string(what) + ", columns " + std::to_string(f.column + 1) + "-" +
                   std::to_string(f.column + f.width);
        };
        if (f.code == 'I') {
            long long v = 0;
            // An all-blank integer field keeps v at 0 without parsing.
            if (!digits.empty() && !parse_integer(digits, v))
                fail("expected an integer in " + where() + ", found " + quoted_for_message(field));
            values.emplace_back(v);
            continue;
        }
        double v = 0.0;
        if (!digits.empty()) {
            const bool has_point = digits.find('.') != std::string::npos;
            std::string text = digits;
            if (!has_point && f.decimals > 0) {
                // Implied decimals in the digits before any exponent: "125"
                // in F6.1 is 12.5, "1E2" is 0.1E2.
                const std::size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
                // find_first_of returns npos when there is no exponent, and std::min turns that
                // into the end of the text.
                const std::size_t end = std::min(text.find_first_of("eEdD"), text.size());
                const auto d = static_cast<std::size_t>(f.decimals);
                const std::size_t digit_count = end - start;
                // A field with no digits before the exponent, such as "E5", gets no point and is
                // then rejected by parse_real.
                if (digit_count > 0) {
                    // Short digit strings get leading zeros first. For "5" in F6.2: start 0, end
                    // 1, d 2; two zeros give "005", and the point goes in at max(1, 3) - 2 = 1,
                    // giving "0.05". With "-5", start is 1, so the result is "-0.05".
                    if (digit_count <= d) text.insert(start, d + 1 - digit_count, '0');
                    text.insert(std::max(end, d + 1 + start) - d, 1, '.');
                }
            }
            if (!parse_real(text, v)) fail("expected a number in " + where() + ", found " + quoted_for_message(field));
        }
        values.emplace_back(v);
    }
    return values;
}

// ---------------------------------------------------------------------------

InputFile::Statement::Statement(InputFile& file) : file_(file) { file_.have_line_ = false; }

// Ending in the destructor means a statement that read no item still passes over one record.
InputFile::Statement::~Statement() { end(); }

// ended_ makes repeated calls harmless. Clearing have_line_ throws away whatever is left of the
// current record, so the next statement starts on a new one.
void InputFile::Statement::end() {
    if (ended_) return;
    ended_ = true;
    file_.have_line_ = false;
    if (!asked_) file_.read_line();  // an empty read passes over a record (none left is no error)
}

// Returns true with the raw text and whether it was quoted, or false for a null value: two commas
// in a row, an "r*" with no value, or any item after a slash. Record ends act as blanks, so one
// statement can span several records. The end of the file throws, naming the item being read.
bool InputFile::Statement::next(std::string& raw, bool& quoted, std::string_view what) {
    if (ended_) throw std::logic_error("read from an ended statement");
    asked_ = true;
    if (slashed_) return false;
    if (repeat_left_ > 0) {
        --repeat_left_;
        if (repeat_null_) return false;
        raw = repeat_value_;
        quoted = repeat_quoted_;
        return true;
    }
    InputFile& f = file_;
    for (;;) {
        if (!f.have_line_) {
            if (!f.read_line()) throw InputError(f.name_, f.line_no_, "the file ends before " + std::string(what));
            f.have_line_ = true;
        }
        const std::string& s = f.line_;
        while (f.pos_ < s.size() && is_blank(s[f.pos_])) ++f.pos_;
        // A blank or fully used record is passed over, and scanning goes on in the next record.
        if (f.pos_ >= s.size()) {
            f.have_line_ = false;  // a line end separates like a blank
            continue;
        }
        const char c = s[f.pos_];
        if (c == ',') {
            ++f.pos_;
            // A comma right after a value only separates it. For "1,,3" the second comma gives a
            // null, and for "1,,,4" two nulls come back, because the flag stays set after a null.
            if (last_was_comma_) return false;  // two commas in a row: null value
            last_was_comma_ = true;
            continue;
        }
        // The slash ends the statement's input: this item and every later one is null, and no more
        // records are read.
        if (c == '/') {
            ++f.pos_;
            slashed_ = true;
            return false;
        }
        last_was_comma_ = false;
        // A quoted text must close on the same record. A doubled quote character stands for one,
        // so 'it''s' reads as it's.
        auto read_quoted = [&](std::size_t start) {
            const char q = s[start];
            std::string v;
            std::size_t i = start + 1;
            for (;;) {
                if (i >= s.size()) f.fail("unterminated quoted text in " + std::string(what));
                if (s[i] == q) {
                    if (i + 1 < s.size() && s[i + 1] == q) {
                        v += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            f.pos_ = i;
            return v;
        };
        if (c == '\'' || c == '"') {
            raw = read_quoted(f.pos_);
            quoted = true;
            return true;
        }
        // A bare value, possibly with a repeat count "r*value" or "r*".
        std::size_t i = f.pos_;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        // Digits followed directly by '*' form a repeat count. "2*5" gives 5 twice, "3*" gives
        // three nulls, and "0*" or a count too large for long long fails.
        if (i > f.pos_ && i < s.size() && s[i] == '*') {
            long long count = 0;
            if (!parse_integer(std::string_view(s).substr(f.pos_, i - f.pos_), count) || count < 1)
                f.fail("bad repeat count in " + std::string(what));
            f.pos_ = i + 1;
            if (f.pos_ < s.size() && (s[f.pos_] == '\'' || s[f.pos_] == '"')) {
                repeat_value_ = read_quoted(f.pos_);
                repeat_quoted_ = true;
                repeat_null_ = false;
            } else {
                std::size_t j = f.pos_;
                while (j < s.size() && !is_blank(s[j]) && s[j] != ',' && s[j] != '/') ++j;
                repeat_value_ = s.substr(f.pos_, j - f.pos_);
                repeat_quoted_ = false;
                repeat_null_ = repeat_value_.empty();
                f.pos_ = j;
            }
            // The first copy is returned now, and the remaining count - 1 are served from
            // repeat_value_ at the top of later calls.
            repeat_left_ = count - 1;
            if (repeat_null_) return false;
            raw = repeat_value_;
            quoted = repeat_quoted_;
            return true;
        }
        // A bare value ends at a blank, comma or slash. The separator is left in place for the
        // next call to handle.
        std::size_t j = f.pos_;
        while (j < s.size() && !is_blank(s[j]) && s[j] != ',' && s[j] != '/') ++j;
        raw = s.substr(f.pos_, j - f.pos_);
        quoted = false;
        f.pos_ = j;
        return true;
    }
}

// On a null value target is left as it was and false comes back. A quoted value is rejected even
// if it holds only digits.
bool InputFile::Statement::get(long long& target, std::string_view what) {
    std::string raw;
    bool quoted = false;
    if (!next(raw, quoted, what)) return false;
    long long v = 0;
    if (quoted || !parse_integer(raw, v))
        file_.fail("expected an integer for " + std::string(what) + ", found " + quoted_for_message(raw));
    target = v;
    return true;
}

// A value outside the range of int fails instead of being cut down.
bool InputFile::Statement::get(int& target, std::string_view what) {
    long long v = target;
    if (!get(v, what)) return false;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        file_.fail("integer out of range for " + std::string(what));
    target = static_cast<int>(v);
    return true;
}

bool InputFile::Statement::get(double& target, std::string_view what) {
    std::string raw;
    bool quoted = false;
    if (!next(raw, quoted, what)) return false;
    double v = 0.0;
    if (quoted || !parse_real(raw, v))
        file_.fail("expected a number for " + std::string(what) + ", found " + quoted_for_message(raw));
    target = v;
    return true;
}

// On a null value the old target is kept, but it is still padded or cut to width. With width 4,
// "abcdef" gives "abcd".
bool InputFile::Statement::get(std::string& target, std::size_t width, std::string_view what) {
    std::string raw;
    bool quoted = false;
    if (!next(raw, quoted, what)) {
        target = pad(target, width);
        return false;
    }
    target = pad(raw, width);
    return true;
}

// Returns current unchanged on a null value; a bad value throws.
int InputFile::Statement::integer(std::string_view what, int current) {
    get(current, what);
    return current;
}

double InputFile::Statement::real(std::string_view what, double current) {
    get(current, what);
    return current;
}

std::string InputFile::Statement::text(std::size_t width, std::string_view what) {
    std::string s;
    get(s, width, what);
    return s;
}

// ---------------------------------------------------------------------------

Console::Console(std::istream& in, std::ostream& out, Dialect dialect)
    : in_(in, "console input"), writer_(out, dialect) {}

std::string Console::answer_line(std::string_view what) {
    check_console(writer_.stream());
    auto line = in_.next_record();
    if (!line) throw InputError(in_.name(), 0, "input ended before the answer to " + std::string(what));
    return *line;
}

// The answer is first cut or padded to 8 characters, so only control characters within those
// columns are checked.
std::string Console::stem(std::string_view what) {
    const std::string stem = make_stem(answer_line(what));
    // A NUL would cut the file name short (the input and the report could
    // then be one file); no other control character belongs in a name either.
    if (std::any_of(stem.begin(), stem.end(), is_control))
        in_.fail("the " + std::string(what) + " '" + std::string(rtrim(stem)) +
                 "' holds a control character; a file name cannot hold one");
    return stem;
}

// Only the first character counts: "y" and "Yes" mean yes, while an empty line or anything else
// means no.
bool Console::yes_no(std::string_view what) {
    const std::string line = answer_line(what);
    return !line.empty() && (line[0] == 'y' || line[0] == 'Y');
}

// st is ended by its destructor on return, which throws away the rest of the answer's record.
int Console::integer(std::string_view what) {
    check_console(writer_.stream());
    auto st = in_.statement();
    return st.integer(what);
}

// Cuts, then pads with blanks: pad("abc", 5) gives "abc  " and pad("abcdef", 4) gives "abcd".
std::string pad(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, width));
    s.resize(width, ' ');
    return s;
}

// Only spaces are removed; tabs stay.
std::string_view rtrim(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string make_stem(std::string_view answer) { return pad(answer, 8); }

// Trailing blanks of the stem are dropped before the suffix is added, so "RUN1    " with ".out"
// gives "RUN1.out".
std::string file_name(std::string_view stem, std::string_view suffix) {
    return std::string(rtrim(stem)) + std::string(suffix);
}

}  // namespace textio
