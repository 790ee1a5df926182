// Record writing: free-format (list-directed) records and fixed-column
// records, each ending with CR LF.
#include <ostream>

#include "textio/textio.hpp"

namespace textio {

namespace {
constexpr std::size_t kRecordWidth = 80;
}

RecordWriter::RecordWriter(std::ostream& out, Dialect dialect) : out_(out), dialect_(dialect) {}

std::vector<std::string> RecordWriter::format_free(std::span<const Item> items) const {
    std::vector<std::string> records;
    if (items.empty()) {
        records.emplace_back(dialect_ == Dialect::Qtl ? " " : "");
        return records;
    }
    std::string current;
    bool has_items = false;
    bool after_number = false;
    auto flush = [&] {
        records.push_back(current);
        current.clear();
        has_items = false;
    };
    for (const Item& item : items) {
        if (!item.is_text()) {
            const std::string s = item.is_integer() ? free_integer(item.integer()) : free_real(item.real(), rounding());
            if (has_items && current.size() + s.size() > kRecordWidth) flush();
            current += s;
            has_items = true;
            after_number = true;
            continue;
        }
        // A record that begins with a text begins with one blank; the QTL
        // programs also put one blank between a number and a following text.
        auto with_lead = [&](bool fresh) {
            std::string t;
            if (fresh || (dialect_ == Dialect::Qtl && after_number)) t = " ";
            t += item.text();
            return t;
        };
        std::string t = with_lead(!has_items);
        if (has_items && current.size() + t.size() > kRecordWidth) {
            flush();
            t = with_lead(true);
        }
        // A text longer than the rest of the record is split; every
        // continuation record begins with a blank.
        std::size_t at = 0;
        for (;;) {
            const std::size_t room = kRecordWidth - current.size();
            if (t.size() - at <= room) {
                current.append(t, at, std::string::npos);
                break;
            }
            current.append(t, at, room);
            at += room;
            has_items = true;
            flush();
            current.assign(1, ' ');
        }
        has_items = true;
        after_number = false;
    }
    records.push_back(current);
    return records;
}

void RecordWriter::free(std::span<const Item> items) {
    for (const auto& r : format_free(items)) record(r);
}

void RecordWriter::fixed(const Layout& layout, std::span<const Item> items) {
    for (const auto& r : format(layout, items)) record(r);
}

void RecordWriter::record(std::string_view text) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.write("\r\n", 2);
}

void RecordWriter::flush() { out_.flush(); }

}  // namespace textio
