// Fixed-column layouts: parsing of the field codes and writing of records.
#include <cctype>
#include <stdexcept>
#include <string>

#include "textio/textio.hpp"

namespace textio {

// A parsed layout as a tree. A Group repeats its children count times, a Skip writes count blanks,
// a Literal holds quoted text, and Int, Real and Text are data fields of the given width; width -1
// marks an A code without width, and decimals is used by F codes only.
struct Layout::Node {
    enum Kind { Group, Int, Real, Text, Skip, Literal } kind = Group;
    int count = 1;
    int width = -1;
    int decimals = 0;
    std::string literal;
    std::vector<Node> children;
};

namespace {

// Parses a layout by recursive descent, with pos_ as the index of the next character of s_. Every
// error throws std::logic_error naming the layout and a 1-based column.
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    Layout::Node parse() {
        Layout::Node root;
        root.kind = Layout::Node::Group;
        parse_list(root, false);
        skip_blanks();
        if (pos_ != s_.size()) error("unexpected text");
        return root;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;

    // For "I2, Q3" the unknown Q is at index 4, so the message ends with "unknown field code at
    // column 5".
    [[noreturn]] void error(const char* what) const {
        throw std::logic_error("layout \"" + std::string(s_) + "\": " + what + " at column " +
                               std::to_string(pos_ + 1));
    }
    void skip_blanks() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }
    bool digit() const { return pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])); }
    // Reads a run of decimal digits at pos_ and refuses a place where none stands.
    int number() {
        if (!digit()) error("number expected");
        int v = 0;
        while (digit()) v = v * 10 + (s_[pos_++] - '0');
        return v;
    }

    // Commas between items may be left out, and a comma before the end or a ')' is accepted. A
    // nested group ends at its ')', which is consumed, while the top-level list runs to the end of
    // the text and takes no ')'.
    void parse_list(Layout::Node& group, bool nested) {
        for (;;) {
            skip_blanks();
            if (pos_ >= s_.size()) {
                if (nested) error("missing )");
                return;
            }
            if (s_[pos_] == ')') {
                if (!nested) error("unexpected )");
                ++pos_;
                return;
            }
            group.children.push_back(parse_item());
            skip_blanks();
            if (pos_ < s_.size() && s_[pos_] == ',') ++pos_;
        }
    }

    Layout::Node parse_item() {
        Layout::Node n;
        // In quoted text a doubled quote character stands for one, so 'it''s' holds it's; no
        // repeat count applies to quoted text.
        if (s_[pos_] == '"' || s_[pos_] == '\'') {
            const char q = s_[pos_++];
            n.kind = Layout::Node::Literal;
            while (pos_ < s_.size()) {
                if (s_[pos_] == q) {
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == q) {
                        n.literal += q;
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    return n;
                }
                n.literal += s_[pos_++];
            }
            error("unterminated text");
        }
        // An optional repeat count comes before the code, as in 8I2 or 10(...); without one the
        // count stays 1.
        if (digit()) n.count = number();
        skip_blanks();
        if (pos_ >= s_.size()) error("field code expected");
        // Field codes are read regardless of case.
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[pos_])));
        ++pos_;
        switch (c) {
            case '(':
                n.kind = Layout::Node::Group;
                parse_list(n, true);
                break;
            case 'X':
                n.kind = Layout::Node::Skip;
                break;
            case 'I':
                n.kind = Layout::Node::Int;
                n.width = number();
                break;
            case 'F':
                n.kind = Layout::Node::Real;
                n.width = number();
                if (pos_ >= s_.size() || s_[pos_] != '.') error(". expected");
                ++pos_;
                n.decimals = number();
                break;
            case 'A':
                n.kind = Layout::Node::Text;
                // A without a width keeps width -1, so the text is written whole.
                n.width = digit() ? number() : -1;
                break;
            default:
                // Steps back so that the column in the message points at the unknown character.
                --pos_;
                error("unknown field code");
        }
        return n;
    }
};

// Flattens the tree into the list of data fields with their 0-based start columns, taking each
// repeat. Each X moves one column and a literal its length, while an A without width moves none.
// For "A20, F6.1, 5X, 4I1" the F field starts at 20 and the four I1 fields at 31 to 34.
void collect_input_fields(const Layout::Node& node, int& column, std::vector<Layout::Field>& out) {
    for (int r = 0; r < node.count; ++r) {
        switch (node.kind) {
            case Layout::Node::Group:
                for (const auto& c : node.children) collect_input_fields(c, column, out);
                break;
            case Layout::Node::Skip:
                ++column;
                break;
            case Layout::Node::Literal:
                column += static_cast<int>(node.literal.size());
                break;
            case Layout::Node::Int:
            case Layout::Node::Real:
            case Layout::Node::Text: {
                const char code = node.kind == Layout::Node::Int ? 'I' : node.kind == Layout::Node::Real ? 'F' : 'A';
                out.push_back({code, node.width, node.decimals, column});
                if (node.width > 0) column += node.width;
                break;
            }
        }
    }
}

// Writes the items through the layout into records.
class FixedWriter {
public:
    // items_ is a span, so the items must outlive the writer. next_ indexes the next item,
    // current_ is the record being built, and pending_blanks_ counts X skips that are written only
    // before the next text, which is why skips at the end of a record add nothing.
    FixedWriter(std::span<const Item> items, Rounding rounding) : items_(items), rounding_(rounding) {}

    std::vector<std::string> run(const Layout::Node& root) {
        // Where the layout starts again when items remain: at the last
        // top-level group (with its repeat count), going on to the end of the
        // layout from there; without a group, at the start.
        std::size_t again = 0;
        // For "A, 2(I2)" again is 1, so later records start at 2(I2); for "I1, 2(I2), F4.1" they
        // start there too and go on to the F4.1.
        for (std::size_t c = 0; c < root.children.size(); ++c)
            if (root.children[c].kind == Layout::Node::Group) again = c;
        bool first = true;
        // The first pass walks the whole layout; each later pass ends the record so far and walks
        // from again. done is set when a data field found no item. For "I2" with three items the
        // loop makes three passes, one record each.
        while (first || next_ < items_.size()) {
            const std::size_t before = next_;
            if (!first) end_record();
            const bool done = first ? !walk(root) : !walk_from(root, again);
            // A later pass that took no item would repeat forever: "'x='" with one integer item
            // writes the literal, starts again, takes nothing and throws.
            if (!first && next_ == before) throw std::logic_error("layout without data fields for the items");
            first = false;
            if (done) break;
        }
        // The last record is always added, so items that run out at the first field still give one
        // record, an empty one.
        records_.push_back(current_);
        return std::move(records_);
    }

private:
    std::span<const Item> items_;
    Rounding rounding_;
    std::size_t next_ = 0;
    int pending_blanks_ = 0;
    std::string current_;
    std::vector<std::string> records_;

    // Skips not yet written are dropped, so they never carry into the next record.
    void end_record() {
        records_.push_back(current_);
        current_.clear();
        pending_blanks_ = 0;
    }
    // Writes the pending blanks first, then the text.
    void put(const std::string& s) {
        current_.append(static_cast<std::size_t>(pending_blanks_), ' ');
        pending_blanks_ = 0;
        current_ += s;
    }

    // The top-level codes of the layout from `start` on, once.
    bool walk_from(const Layout::Node& root, std::size_t start) {
        // Stops at the first code whose walk ran out of items, passing false up.
        for (std::size_t c = start; c < root.children.size(); ++c)
            if (!walk(root.children[c])) return false;
        return true;
    }

    // Returns false when the items ran out at a data field (writing stops).
    bool walk(const Layout::Node& node) {
        // The false from a nested group passes up through every level, ending the pass at once.
        for (int r = 0; r < node.count; ++r) {
            switch (node.kind) {
                case Layout::Node::Group:
                    for (const auto& c : node.children)
                        if (!walk(c)) return false;
                    break;
                case Layout::Node::Skip:
                    ++pending_blanks_;
                    break;
                case Layout::Node::Literal:
                    put(node.literal);
                    break;
                default:
                    // Writing stops here, leaving any pending blanks unwritten.
                    if (next_ >= items_.size()) return false;
                    put(edit(node, items_[next_++]));
            }
        }
        return true;
    }

    std::string edit(const Layout::Node& node, const Item& item) const {
        switch (node.kind) {
            case Layout::Node::Int:
                if (!item.is_integer()) throw std::logic_error("I field given a value that is not an integer");
                return edit_integer(item.integer(), node.width);
            case Layout::Node::Real:
                if (item.is_text()) throw std::logic_error("F field given a text");
                return edit_fixed(item.is_real() ? item.real() : static_cast<double>(item.integer()), node.width,
                                  node.decimals, rounding_);
            default:
                if (!item.is_text()) throw std::logic_error("A field given a number");
                return edit_text(item.text(), node.width);
        }
    }
};

}  // namespace

// The input fields are worked out once, here, with columns counted from 0.
Layout::Layout(std::string_view spec) : root_(std::make_unique<Node>(Parser(spec).parse())) {
    int column = 0;
    collect_input_fields(*root_, column, input_fields_);
}
Layout::~Layout() = default;
// root_ is owned through a unique_ptr, so a copy duplicates the whole tree.
Layout::Layout(const Layout& o) : root_(std::make_unique<Node>(*o.root_)), input_fields_(o.input_fields_) {}
Layout& Layout::operator=(const Layout& o) {
    if (this != &o) {
        root_ = std::make_unique<Node>(*o.root_);
        input_fields_ = o.input_fields_;
    }
    return *this;
}
Layout::Layout(Layout&&) noexcept = default;
Layout& Layout::operator=(Layout&&) noexcept = default;

const std::vector<Layout::Field>& Layout::input_fields() const { return input_fields_; }

// The writer's rounding rule is passed on to every F field; each string returned is one record,
// without line end.
std::vector<std::string> RecordWriter::format(const Layout& layout, std::span<const Item> items) const {
    return FixedWriter(items, rounding()).run(layout.root());
}

}  // namespace textio
