/*
 * Tests of the textio library: records written free-format or through fixed layouts with CR LF
 * ends, free and fixed-column reading whose errors name the file, line and item, console answers,
 * and RunFiles, which puts outputs in place only on commit. The helpers free_records and
 * fixed_records write items with a RecordWriter on a string stream and return the whole text, line
 * ends included. The RunFiles tests work in a TempFolder and compare folder contents through
 * listing, and error messages through message_of. The test expectations are exact bytes, so each
 * blank and CR LF in them counts.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <iostream>
#include <sstream>

#include "support/test_support.hpp"
#include "textio/textio.hpp"

using namespace textio;

namespace {

// One free-format write of the items in the given dialect; the result holds every record the
// writer produced, each with its CR LF.
std::string free_records(Dialect d, std::initializer_list<Item> items) {
    std::ostringstream os;
    RecordWriter w(os, d);
    w.free(items);
    return os.str();
}

// The layout is parsed on each call, so a layout that cannot be parsed throws std::logic_error
// from here, before any item is written.
std::string fixed_records(Dialect d, const char* layout, std::initializer_list<Item> items) {
    std::ostringstream os;
    RecordWriter w(os, d);
    w.fixed(Layout(layout), items);
    return os.str();
}

}  // namespace

// Free-format integers take 12 columns, right-aligned: "-123" is preceded by 8 blanks.
TEST(FreeFormat, Integers) {
    EXPECT_EQ(free_integer(5), "           5");
    EXPECT_EQ(free_integer(-123), "        -123");
}

// Every real takes 24 columns. From 0.1 up to below 1e15 it is written fixed with 15 significant
// digits and 5 trailing blanks where an exponent would stand (12.5 gives 3 blanks,
// "12.5000000000000", 5 blanks); outside that range, and for zero, it is written with 16
// significant digits and a three-digit signed exponent.
TEST(FreeFormat, Reals) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "  0.000000000000000E+000"},
        {12.5, "   12.5000000000000     "},
        {0.5, "  0.500000000000000     "},
        {0.1, "  0.100000000000000     "},
        {1.0 / 3.0, "  0.333333333333333     "},
        {1.0 - 0.7, "  0.300000000000000     "},
        {-2.5, "  -2.50000000000000     "},
        {999999999999999.0, "   999999999999999.     "},
        {1.0e15, "  1.000000000000000E+015"},
        {0.05, "  5.000000000000000E-002"},
        {1.0 - 0.95, "  5.000000000000004E-002"},  // 16 significant digits in exponent form
        {-1.0e-5, " -1.000000000000000E-005"},
        {1.0e-300, "  1.000000000000000E-300"},
        {0.09999999999999999, "  0.100000000000000     "},  // rounds up into the fixed range
    };
    for (const auto& c : cases) {
        // The value is streamed after the expectation so that a failing case names the value it
        // was checked with.
        EXPECT_EQ(free_real(c.value, Rounding::HalfEven), c.text) << c.value;
        EXPECT_EQ(free_real(c.value, Rounding::HalfEven).size(), 24u);
    }
}

// Marker writes each text right after the integer before it, so the record is 1 + 10 + 12 + 6 + 12
// + 21 + 12 = 74 characters; Qtl puts one more blank before each text that follows an integer, two
// here, giving 76.
TEST(FreeFormat, DuplicateBandNoteInBothDialects) {
    const std::string marker = free_records(Dialect::Marker, {"For locus ", 3, " band ", 2, " is the same as band ", 1});
    EXPECT_EQ(marker, " For locus            3 band            2 is the same as band            1\r\n");
    EXPECT_EQ(marker.size(), 74u + 2);
    const std::string qtl = free_records(Dialect::Qtl, {"For locus ", 3, " band ", 2, " is the same as band ", 1});
    EXPECT_EQ(qtl, " For locus            3  band            2  is the same as band            1\r\n");
    EXPECT_EQ(qtl.size(), 76u + 2);
}

// A write of no items still ends one record: Marker's record is empty, Qtl's holds one blank.
TEST(FreeFormat, EmptyWriteDiffersByDialect) {
    EXPECT_EQ(free_records(Dialect::Marker, {}), "\r\n");
    EXPECT_EQ(free_records(Dialect::Qtl, {}), " \r\n");
}

// A record that begins with a text gets one leading blank, and texts that follow texts get none (1
// + 20 + 4 = 25 characters); a record that begins with an integer gets no extra blank, since the
// 12-column field already begins with blanks.
TEST(FreeFormat, RecordBeginningWithTextHasOneBlank) {
    EXPECT_EQ(free_records(Dialect::Marker, {"m7                  ", "   1"}), " m7                     1\r\n");
    EXPECT_EQ(free_records(Dialect::Qtl, {"Locus", 4}), " Locus           4\r\n");
    EXPECT_EQ(free_records(Dialect::Marker, {2, 3}), "           2           3\r\n");
}

// The 83-character text does not fit one record: the first record holds a blank and the first 79
// characters (80 columns), and the last 4 go to a continuation record that also begins with a
// blank. The tab is kept as it is.
TEST(FreeFormat, LongTextIsSplitWithContinuationBlank) {
    const std::string text = std::string("Position, coefficients, lod and error ") + "\t" +
                             "  mean square for each trait, with iteration";
    ASSERT_EQ(text.size(), 83u);
    const std::string out = free_records(Dialect::Qtl, {text});
    EXPECT_EQ(out, " " + text.substr(0, 79) + "\r\n " + text.substr(79) + "\r\n");
}

// Six 12-column integers fill 72 columns; a seventh would reach 84, so it goes to a record of its
// own.
TEST(FreeFormat, ItemThatDoesNotFitStartsANewRecord) {
    const std::string out = free_records(Dialect::Marker, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(out, std::string(11, ' ') + "1" + std::string(11, ' ') + "2" + std::string(11, ' ') + "3" +
                       std::string(11, ' ') + "4" + std::string(11, ' ') + "5" + std::string(11, ' ') + "6\r\n" +
                       std::string(11, ' ') + "7\r\n");
    // A text moved to a new record begins it with one blank.
    const std::string t = free_records(Dialect::Marker, {1, 2, 3, 4, 5, 6, "abcdefghij"});
    // The first CR LF ends the record of the six integers, so what follows is the second record.
    EXPECT_EQ(t.substr(t.find("\r\n") + 2), " abcdefghij\r\n");
}

// edit_fixed takes value, width, decimals and rounding rule. A leading zero is dropped when the
// field has no room for it (0.5 in width 5 gives ".5000"), and a minus sign takes the zero's
// place; a value too wide for the field, or NaN, fills it with asterisks; a negative value that
// rounds to zero, and -0.0, are written without sign; zero decimals keep the point. Integers are
// right-aligned or starred; texts are right-aligned in a wider field, cut to their leftmost
// characters in a narrower one, and written whole for width -1.
TEST(FixedFormat, FieldEditing) {
    EXPECT_EQ(edit_fixed(0.5, 5, 4, Rounding::HalfAway), ".5000");
    EXPECT_EQ(edit_fixed(0.5, 6, 4, Rounding::HalfAway), "0.5000");
    EXPECT_EQ(edit_fixed(-0.5, 6, 4, Rounding::HalfAway), "-.5000");
    EXPECT_EQ(edit_fixed(1.0, 20, 18, Rounding::HalfEven), "1.000000000000000000");
    EXPECT_EQ(edit_fixed(0.25, 20, 18, Rounding::HalfEven), "0.250000000000000000");
    EXPECT_EQ(edit_fixed(123456.789, 8, 2, Rounding::HalfEven), "********");
    EXPECT_EQ(edit_fixed(-0.004, 5, 2, Rounding::HalfEven), " 0.00");
    EXPECT_EQ(edit_fixed(-0.0, 5, 2, Rounding::HalfEven), " 0.00");
    EXPECT_EQ(edit_fixed(3.85, 8, 4, Rounding::HalfAway), "  3.8500");
    EXPECT_EQ(edit_fixed(12.0, 4, 0, Rounding::HalfEven), " 12.");
    EXPECT_EQ(edit_fixed(-1000.0, 9, 4, Rounding::HalfEven), "*********");
    EXPECT_EQ(edit_fixed(std::nan(""), 6, 2, Rounding::HalfEven), "******");
    EXPECT_EQ(edit_integer(12345, 4), "****");
    EXPECT_EQ(edit_integer(-12, 3), "-12");
    EXPECT_EQ(edit_integer(-12, 2), "**");
    EXPECT_EQ(edit_text("ab", 4), "  ab");
    EXPECT_EQ(edit_text("abcdef", 4), "abcd");
    EXPECT_EQ(edit_text("abc", -1), "abc");
}

TEST(FixedFormat, HalfwayRules) {
    // 0.125, 0.375, -0.125 and 2.5 are exact binary values halfway between
    // two printable values; 0.135 is not (its double lies just above).
    const struct {
        double value;
        int w, d;
        const char* even;
        const char* away;
    } cases[] = {
        {0.125, 5, 2, " 0.12", " 0.13"},  {0.375, 5, 2, " 0.38", " 0.38"},  {-0.125, 5, 2, "-0.12", "-0.13"},
        {2.5, 3, 0, " 2.", " 3."},        {3.5, 3, 0, " 4.", " 4."},        {0.135, 5, 2, " 0.14", " 0.14"},
        {9.995, 5, 2, " 9.99", " 9.99"},  {99.5, 4, 0, "100.", "100."},     {0.5, 4, 0, "  0.", "  1."},
        {0.0625, 6, 3, " 0.062", " 0.063"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edit_fixed(c.value, c.w, c.d, Rounding::HalfEven), c.even) << c.value;
        EXPECT_EQ(edit_fixed(c.value, c.w, c.d, Rounding::HalfAway), c.away) << c.value;
    }
    // The dialect picks the rule.
    EXPECT_EQ(fixed_records(Dialect::Qtl, "F5.2", {0.125}), " 0.12\r\n");
    EXPECT_EQ(fixed_records(Dialect::Marker, "F5.2", {0.125}), " 0.13\r\n");
}

TEST(FixedFormat, Layouts) {
    // 1X gives one blank, each I2 of a one-digit value a blank and the digit, I4 of 45 two blanks
    // and "45", and F8.4 of 0.45 two blanks and "0.4500".
    EXPECT_EQ(fixed_records(Dialect::Marker, "1X, 8I2, 1X, I4, 1X, F8.4", {1, 0, 0, 0, 0, 0, 0, 0, 45, 0.45}),
              "  1 0 0 0 0 0 0 0   45   0.4500\r\n");
    // The 2-character texts are right-aligned in their A4 fields, so "P1" starts at 4 + 18 + 2 =
    // 24, "P2" after two more A4-and-2X steps at 30, and "Prob." in its A6 field at 35.
    const std::string head = fixed_records(Dialect::Marker, "A4, 18X, A4, 2X, A4, 2X, A6", {"Name", "P1", "P2", "Prob."});
    EXPECT_EQ(head, "Name" + std::string(20, ' ') + "P1    P2   Prob.\r\n");
    EXPECT_EQ(head.find("P2"), 30u);
    EXPECT_EQ(head.find("Prob."), 35u);
    EXPECT_EQ(head.find("P1"), 24u);
    // 4(I1) writes four one-digit fields without blanks, and F15.12 of 1.0 is 14 characters,
    // right-aligned in 15.
    EXPECT_EQ(fixed_records(Dialect::Marker, "5X, 4(I1), 2X, 4(I1), 4X, F15.12, 4X, I2, 3X, F10.2",
                            {1, 0, 0, 0, 0, 0, 0, 0, 1.0, 1, 0.0}),
              "     1000  0000     1.000000000000     1         0.00\r\n");
    // A skip at the end adds nothing; writing stops at the first field without item.
    EXPECT_EQ(fixed_records(Dialect::Qtl, "I2, 6X", {5}), " 5\r\n");
    // 10I5 with two items writes two fields and stops at the third, which has no item.
    EXPECT_EQ(fixed_records(Dialect::Qtl, "32X, 10I5", {21, 22}), std::string(32, ' ') + "   21   22\r\n");
    // The group writes its eight digits after one blank; on its second repeat the 1X is taken but
    // the first I1 has no item, and the blank is never written.
    EXPECT_EQ(fixed_records(Dialect::Qtl, "10(1X, 8I1)", {1, 0, 1, 0, 1, 0, 1, 0}), " 10101010\r\n");
    // Quoted text in a layout is written unchanged.
    EXPECT_EQ(fixed_records(Dialect::Qtl, "I4, A1, 2X, F7.2", {90, "%", 90.9}), "  90%    90.90\r\n");
    EXPECT_EQ(fixed_records(Dialect::Qtl, "'x=', I2, ' cM'", {5}), "x= 5 cM\r\n");
    // Items left after the last field start the layout again on a new record.
    EXPECT_EQ(fixed_records(Dialect::Qtl, "I2", {1, 2, 3}), " 1\r\n 2\r\n 3\r\n");
    // The layout starts again at its last top-level group, 2(I2), so the text field is not used
    // again and the second record holds " 3 4".
    EXPECT_EQ(fixed_records(Dialect::Qtl, "A, 2(I2)", {"a", 1, 2, 3, 4}), "a 1 2\r\n 3 4\r\n");
    // ... and goes on past that group to the end of the layout.
    EXPECT_EQ(fixed_records(Dialect::Marker, "I1, 2(I2), F4.1", {1, 2, 3, 0.25, 4, 5, 0.75}),
              "1 2 3 0.3\r\n 4 5 0.8\r\n");
    // Q is no field code, so the layout is refused; an item of the wrong kind for its field is
    // refused as well.
    EXPECT_THROW(Layout("I2, Q3"), std::logic_error);
    EXPECT_THROW(fixed_records(Dialect::Qtl, "I2", {"text"}), std::logic_error);
}

// single rounds a value to single precision and returns it as a double, so the sums match
// single-precision constants; nearest_integer rounds halves away from zero (-98.5 to -99, -99.5 to
// -100).
TEST(Constants, SinglePrecision) {
    EXPECT_EQ(single(0.001), 0.0010000000474974513);
    EXPECT_EQ(single(10.83), 10.829999923706055);
    EXPECT_EQ(single(0.2) + single(0.05) * 3, 0.3500000052154064);
    EXPECT_EQ(nearest_integer(-99.3), -99);
    EXPECT_EQ(nearest_integer(-98.5), -99);
    EXPECT_EQ(nearest_integer(-99.5), -100);
    EXPECT_EQ(nearest_integer(-98.0), -98);
}

// Each statement is one free-format read. Values are separated by commas or blanks and may run on
// to later records; a new statement begins on a new record, passing over what is left of the last
// one ("extra" is never read); an empty place between commas is a null that leaves the variable as
// it was; a slash ends the read and leaves every later variable as it was; "3*7" stands for three
// 7s and "2*" for two nulls.
TEST(FreeReading, ValuesSeparatorsNullsSlashRepeats) {
    std::istringstream in("3, 4\n1\n2 3\n9 9 9 extra\n4\n1,,3\n1 /\n7\n3*7 2*\n");
    InputFile f(in, "test.dat");
    {
        auto st = f.statement();
        EXPECT_EQ(st.integer("a"), 3);
        EXPECT_EQ(st.integer("b"), 4);
    }
    {
        auto st = f.statement();  // runs over two records
        EXPECT_EQ(st.integer("a"), 1);
        EXPECT_EQ(st.integer("b"), 2);
        EXPECT_EQ(st.integer("c"), 3);
    }
    {
        auto st = f.statement();  // the rest of the record is passed over
        EXPECT_EQ(st.integer("a"), 9);
    }
    EXPECT_EQ(f.statement().integer("next"), 4);
    {
        auto st = f.statement();
        int a = 9, b = 9, c = 9;
        st.get(a, "a");
        st.get(b, "b");
        st.get(c, "c");
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 9);  // null value leaves it unchanged
        EXPECT_EQ(c, 3);
    }
    {
        auto st = f.statement();
        int a = 0, b = 5, c = 6;
        st.get(a, "a");
        st.get(b, "b");
        st.get(c, "c");
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 5);  // after a slash every item keeps its value
        EXPECT_EQ(c, 6);
    }
    EXPECT_EQ(f.statement().integer("after slash"), 7);
    {
        auto st = f.statement();
        int v[5] = {0, 0, 0, -1, -1};
        for (int& x : v) st.get(x, "v");
        EXPECT_EQ(v[0], 7);
        EXPECT_EQ(v[2], 7);
        EXPECT_EQ(v[3], -1);
        EXPECT_EQ(v[4], -1);
    }
}

// Even a statement that reads no item passes over one record, so the record of trait names is not
// read as the identifier.
TEST(FreeReading, AReadOfNoItemsPassesOverOneRecord) {
    std::istringstream in("0\nnames of no trait\n5\n");
    InputFile f(in, "t.qua");
    EXPECT_EQ(f.statement().integer("number of traits"), 0);
    f.statement().end();  // the names of no trait
    EXPECT_EQ(f.statement().integer("identifier"), 5);
    f.statement().end();  // at the end of the file: nothing to pass over, no error
}

// Quoted texts keep their blanks and commas and are padded with blanks to the width asked for; a
// bare text ends at a blank or comma and is cut to the width ("bare" in 2 gives "ba"). Reals
// accept a trailing point, a leading point, E and D exponents and a plus sign, and CR LF line ends
// are read like LF.
TEST(FreeReading, TextsRealsAndLineEnds) {
    std::istringstream in("'a b' \"c,d\" bare,x\r\n1 1. .5 -99.3 1e2 1D2 +3\r\n");
    InputFile f(in, "t.qua");
    {
        auto st = f.statement();
        EXPECT_EQ(st.text(6, "n1"), "a b   ");
        EXPECT_EQ(st.text(3, "n2"), "c,d");
        EXPECT_EQ(st.text(2, "n3"), "ba");
        EXPECT_EQ(st.text(2, "n4"), "x ");
    }
    auto st = f.statement();
    const double expect[] = {1.0, 1.0, 0.5, -99.3, 100.0, 100.0, 3.0};
    for (double e : expect) EXPECT_EQ(st.real("v"), e);
}

// Messages take the form "file: line N: expected an integer for item, found 'token'", reading past
// the end says that the file ends before the item, and a real where an integer is wanted is
// refused.
TEST(FreeReading, ErrorsNameFileLineAndItem) {
    std::istringstream in("2\nx\n");
    InputFile f(in, "abc.loc");
    f.statement().integer("count");
    try {
        f.statement().integer("number of markers");
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()), "abc.loc: line 2: expected an integer for number of markers, found 'x'");
    }
    try {
        f.statement().integer("score");
        FAIL();
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("ends before score"), std::string::npos);
    }
    std::istringstream in2("1.5\n");
    InputFile g(in2, "g");
    EXPECT_THROW(g.statement().integer("n"), InputError);
    // Control characters of a binary file reach the message escaped.
    std::istringstream in3(std::string("a\0\x01z\n", 5));
    InputFile h(in3, "h.dat");
    try {
        h.statement().integer("count");
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()), "h.dat: line 1: expected an integer for count, found 'a\\x00\\x01z'");
    }
    EXPECT_THROW(InputFile::open("/nonexistent/x.loc", "x.loc"), InputError);
}

// A20 reads the name with its blanks, F6.1 the position, and each I1 one code digit: ten values. "
// 125" has no point, so its last digit is taken as the one decimal, 12.5. A record shorter than
// the layout reads as if padded with blanks, and a blank I1 field reads as 0. "1x.0" is no number,
// and there is no fifth record, so both reads throw.
TEST(FixedReading, MapRecords) {
    // Columns: name 1-20, position 21-26, codes 32-35 and 38-41.
    const std::string pad20 = "                    ";
    std::istringstream in("c1SxN01" + pad20.substr(7) + "   0.0     1000  0000\n" +  //
                          "m2" + pad20.substr(2) + "   125     0102  3\n" +         // short record
                          "m3" + pad20.substr(2) + "  12.5\n" +                     //
                          "m4" + pad20.substr(2) + "  1x.0     1000  0000\n");
    InputFile f(in, "a.map");
    const Layout layout("A20, F6.1, 5X, 4I1, 2X, 4I1");
    auto r = f.read_fixed(layout, "marker 1");
    ASSERT_EQ(r.size(), 10u);
    EXPECT_EQ(std::get<std::string>(r[0]), "c1SxN01             ");
    EXPECT_EQ(std::get<double>(r[1]), 0.0);
    EXPECT_EQ(std::get<long long>(r[2]), 1);
    EXPECT_EQ(std::get<long long>(r[3]), 0);
    r = f.read_fixed(layout, "marker 2");
    EXPECT_EQ(std::get<double>(r[1]), 12.5);  // implied decimal
    EXPECT_EQ(std::get<long long>(r[3]), 1);
    EXPECT_EQ(std::get<long long>(r[5]), 2);
    EXPECT_EQ(std::get<long long>(r[6]), 3);
    EXPECT_EQ(std::get<long long>(r[7]), 0);  // short record reads as blanks
    r = f.read_fixed(layout, "marker 3");
    EXPECT_EQ(std::get<double>(r[1]), 12.5);
    EXPECT_EQ(std::get<long long>(r[9]), 0);
    EXPECT_THROW(f.read_fixed(layout, "marker 4"), InputError);
    EXPECT_THROW(f.read_fixed(layout, "marker 5"), InputError);
}

// The implied decimal is applied to the digits before the exponent: "1E2" reads as 0.1 times 100 =
// 10 and "-5D1" as -0.5 times 10 = -5, while "1.5E1" has its own point and reads as 15. A sign
// with no digits is refused.
TEST(FixedReading, ImpliedDecimalsApplyBeforeTheExponent) {
    std::istringstream in("   1E2\n  -5D1\n 1.5E1\n  -125\n     -\n");
    InputFile f(in, "b.map");
    const Layout layout("F6.1");
    const double expect[] = {10.0, -5.0, 15.0, -12.5};
    for (double e : expect) EXPECT_EQ(std::get<double>(f.read_fixed(layout, "position")[0]), e);
    EXPECT_THROW(f.read_fixed(layout, "position"), InputError);  // a sign without digits
}

// The prompt is written as a Marker record, with a leading blank and CR LF. stem keeps the first 8
// characters of the answer and pads shorter answers with blanks to 8; "yes" is taken as yes, an
// empty answer and "N" as no. file_name drops the stem's trailing blanks before adding the suffix,
// so an all-blank stem leaves only the suffix.
TEST(Console, AnswersAndNames) {
    std::istringstream in("abcdefghijk\nyes\n\nN\n  2\nabc\n");
    std::ostringstream out;
    Console c(in, out, Dialect::Marker);
    c.prompt("Input file name (file.dat, max 8 characters)");
    EXPECT_EQ(out.str(), " Input file name (file.dat, max 8 characters)\r\n");
    EXPECT_EQ(c.stem(), "abcdefgh");
    EXPECT_TRUE(c.yes_no("q1"));
    EXPECT_FALSE(c.yes_no("q2"));
    EXPECT_FALSE(c.yes_no("q3"));
    EXPECT_EQ(c.integer("parent"), 2);
    EXPECT_EQ(c.stem(), "abc     ");
    EXPECT_THROW(c.stem(), InputError);
    EXPECT_EQ(file_name("abc     ", ".loc"), "abc.loc");
    EXPECT_EQ(file_name("abc     ", "QTL.out"), "abcQTL.out");
    EXPECT_EQ(file_name("        ", ".dat"), ".dat");
}

// ---------------------------------------------------------------------------
// The files of a run

namespace {

using test_support::TempFolder;

// Every entry of the folder (names only, subfolders as "name/"), sorted.
std::vector<std::string> listing(const std::filesystem::path& folder) {
    // The iterator does not descend into linked folders, and a link to a folder gets no slash,
    // since is_directory follows the link.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(e.path().lexically_relative(folder).string() + (e.is_directory() && !e.is_symlink() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

// The message of an InputError thrown by the action, or "<no error>"; any other exception passes
// through to the test.
std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const InputError& e) {
        return e.what();
    }
    return "<no error>";
}

}  // namespace

// Outputs are held back until commit. A RunFiles destroyed without commit leaves the folder as it
// was: the earlier a.seg keeps its text, and the tempqtl folder made for an output is gone again.
// After a commit every output is in place, and the last of two outputs with the same name wins.
TEST(RunFiles, OutputsArePutInPlaceOnlyWhenTheRunCommits) {
    TempFolder folder;
    folder.write("a.dat", "input\r\n");
    folder.write("a.seg", "earlier report\r\n");
    const auto before = listing(folder.path());
    std::ostringstream console;
    {
        // A run that fails after writing: nothing of it is left.
        RunFiles files;
        auto in = files.open_input(folder / "a.dat", "a.dat");
        files.create_output(folder / "a.seg", "a.seg", Dialect::Marker).writer().free({"Parental phenotypes"});
        files.create_output(folder / "tempqtl" / "test.txt", "tempqtl/test.txt", Dialect::Qtl).writer().free({1});
        EXPECT_TRUE(std::filesystem::is_directory(folder / "tempqtl"));
    }
    EXPECT_EQ(listing(folder.path()), before);
    EXPECT_EQ(folder.read("a.seg"), "earlier report\r\n");
    {
        RunFiles files;
        files.create_output(folder / "a.seg", "a.seg", Dialect::Marker).writer().free({"Parental phenotypes"});
        files.create_output(folder / "tempqtl" / "test.txt", "tempqtl/test.txt", Dialect::Qtl).writer().free({1});
        // A later output of the same name replaces the earlier one.
        files.create_output(folder / "b.out", "b.out", Dialect::Marker).writer().free({"first"});
        files.create_output(folder / "b.out", "b.out", Dialect::Marker).writer().free({"second"});
        files.commit(console);
    }
    EXPECT_EQ(listing(folder.path()),
              (std::vector<std::string>{"a.dat", "a.seg", "b.out", "tempqtl/", "tempqtl/test.txt"}));
    EXPECT_EQ(folder.read("a.seg"), " Parental phenotypes\r\n");
    EXPECT_EQ(folder.read("b.out"), " second\r\n");
    EXPECT_EQ(folder.read("tempqtl/test.txt"), "           1\r\n");
}

// When the console stream is in a failed state, commit fails with this message and no output
// replaces the earlier file.
TEST(RunFiles, AConsoleThatTookNoOutputFailsTheRun) {
    TempFolder folder;
    folder.write("a.seg", "earlier report\r\n");
    std::ostringstream console;
    console.setstate(std::ios::badbit);
    {
        RunFiles files;
        files.create_output(folder / "a.seg", "a.seg", Dialect::Marker).writer().free({"new"});
        EXPECT_EQ(message_of([&] { files.commit(console); }), "standard output: could not be written in full");
    }
    EXPECT_EQ(listing(folder.path()), std::vector<std::string>{"a.seg"});
    EXPECT_EQ(folder.read("a.seg"), "earlier report\r\n");
}

// create_output refuses a path that is an input of the run, also through a hard link to the same
// file, whose message names the input as it was opened; it refuses a folder as well, and none of
// the refusals changes the folder.
TEST(RunFiles, NoOutputTakesThePlaceOfAnInputOrAFolder) {
    TempFolder folder;
    folder.write("t1", "1\r\nweight\r\n");
    std::filesystem::create_hard_link(folder / "t1", folder / "t1altQTL.out");
    std::filesystem::create_directory(folder / "x.seg");
    RunFiles files;
    auto in = files.open_input(folder / "t1", "t1");
    EXPECT_EQ(message_of([&] { files.create_output(folder / "t1", "t1", Dialect::Qtl); }),
              "t1: is the input file t1 of this run; it is not written over");
    EXPECT_EQ(message_of([&] { files.create_output(folder / "t1altQTL.out", "t1altQTL.out", Dialect::Qtl); }),
              "t1altQTL.out: is the input file t1 of this run; it is not written over");
    EXPECT_EQ(message_of([&] { files.create_output(folder / "x.seg", "x.seg", Dialect::Marker); }),
              "x.seg: is a folder; the file cannot be written there");
    EXPECT_EQ(folder.read("t1"), "1\r\nweight\r\n");
    EXPECT_EQ(listing(folder.path()), (std::vector<std::string>{"t1", "t1altQTL.out", "x.seg/"}));
}

// A link to a file is written through: the link stays and its target gets the new text. A link to
// /dev/null stays a link, and the output sent there is gone.
TEST(RunFiles, ASymbolicLinkIsFollowedAndADeviceWrittenDirectly) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "kept");
    folder.write("kept/a.seg", "earlier report\r\n");
    std::filesystem::create_symlink(folder / "kept" / "a.seg", folder / "a.seg");
    std::filesystem::create_symlink("/dev/null", folder / "a.out");
    std::ostringstream console;
    {
        RunFiles files;
        files.create_output(folder / "a.seg", "a.seg", Dialect::Marker).writer().free({"new"});
        files.create_output(folder / "a.out", "a.out", Dialect::Marker).writer().free({"discarded"});
        files.commit(console);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "a.seg"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "a.out"));
    EXPECT_EQ(folder.read("kept/a.seg"), " new\r\n");
    EXPECT_EQ(listing(folder.path()), (std::vector<std::string>{"a.out", "a.seg", "kept/", "kept/a.seg"}));
}

// Writes a report larger than a file size limit of 4096 bytes and ends the
// process with status 3 after printing the commit's message on stderr.
[[noreturn]] void write_report_beyond_size_limit(const std::filesystem::path& folder) {
    // Ignoring SIGXFSZ makes a write past the limit fail instead of ending the process, so that
    // commit can report it.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    {
        std::ostringstream console;
        RunFiles files;
        RecordWriter& w = files.create_output(folder / "abc.seg", "abc.seg", Dialect::Marker).writer();
        // Each record is " Parental phenotypes" plus CR LF, 22 bytes, so 10000 of them are 220000
        // bytes, far past the 4096-byte limit.
        for (int i = 0; i < 10000; ++i) w.free({"Parental phenotypes"});
        std::cerr << message_of([&] { files.commit(console); });
    }
    // Status 3 tells the parent that the function ran to its end instead of failing in another
    // way.
    std::exit(3);
}

TEST(RunFiles, AReportThatCannotBeWrittenInFullFailsTheRun) {
    // A file size limit stands in for a full disk; in a child process, so
    // that the limit holds for nothing else.
    TempFolder folder;
    folder.write("abc.seg", "earlier report\r\n");
    // EXPECT_EXIT runs the function in a child process and matches its stderr against the pattern,
    // which must be the whole message.
    EXPECT_EXIT(write_report_beyond_size_limit(folder.path()),
        ::testing::ExitedWithCode(3), "^abc.seg: could not be written in full$");
    EXPECT_EQ(listing(folder.path()), std::vector<std::string>{"abc.seg"});
    EXPECT_EQ(folder.read("abc.seg"), "earlier report\r\n");
}

// Input files are refused with the cause in the message: a folder, a file that cannot be opened, a
// UTF-8 or UTF-16 byte-order mark, and CR-only line ends; CR LF ends and a last line without LF
// are read normally.
TEST(InputFiles, RefusedWithTheCauseNamed) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "dir.loc");
    EXPECT_EQ(message_of([&] { RunFiles().open_input(folder / "dir.loc", "dir.loc"); }),
              "dir.loc: is a folder, not a file");
    EXPECT_EQ(message_of([&] { RunFiles().open_input(folder / "none.loc", "none.loc"); }),
              "none.loc: cannot open the file (it does not exist or cannot be read)");

    const struct {
        std::string text;
        std::string message;  // reading the first two integers
    } cases[] = {
        {"\xEF\xBB\xBF" "2 3\r\n", "a.loc: line 1: the file begins with a byte-order mark; save it as plain text without one"},
        {"\xFF\xFE" "2\0 3\0", "a.loc: line 1: the file begins with a byte-order mark; save it as plain text without one"},
        {"2\r3\r", "a.loc: line 1: a carriage return without a line feed (CR-only line ends); save the file with LF or "
                   "CR LF line ends"},
        {"2\r\n3\r\n", "<no error>"},
        {"2\n3", "<no error>"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        InputFile f(in, "a.loc");
        EXPECT_EQ(message_of([&] {
                      auto st = f.statement();
                      st.integer("number of offspring");
                      st.integer("number of markers");
                  }),
                  c.message)
            << c.text;
    }
}

// A stem with any control byte, tab and DEL included, is refused and shown escaped. A CR just
// before the LF ends the answer, and "segdemo" is padded to 8. A control byte past the eighth
// character is not part of the stem. Bytes of UTF-8 letters are accepted and counted one by one:
// the five bytes of the answer are padded with 3 blanks.
TEST(Console, StemsWithControlCharactersAreRefused) {
    const struct {
        std::string answer;
        std::string result;  // the stem, or the message
    } cases[] = {
        {std::string("t1\0z", 4), "console input: line 1: the file-name stem 't1\\x00z' holds a control character; a "
                                  "file name cannot hold one"},
        {"\x1b[2Jab", "console input: line 1: the file-name stem '\\x1b[2Jab' holds a control character; a file name "
                      "cannot hold one"},
        {"a\tb", "console input: line 1: the file-name stem 'a\\x09b' holds a control character; a file name cannot "
                 "hold one"},
        {"ab\x7f", "console input: line 1: the file-name stem 'ab\\x7f' holds a control character; a file name cannot "
                   "hold one"},
        {"segdemo\r", "segdemo "},          // a CR before the LF ends the line
        {"abcdefgh\x01", "abcdefgh"},        // beyond the eighth character: not part of the stem
        {"d\xc3\xa9mo", "d\xc3\xa9mo   "},  // UTF-8 letters are no control characters
    };
    for (const auto& c : cases) {
        std::istringstream in(c.answer + "\n");
        std::ostringstream out;
        Console console(in, out, Dialect::Marker);
        std::string result;
        const std::string message = message_of([&] { result = console.stem(); });
        EXPECT_EQ(message == "<no error>" ? result : message, c.result);
    }
}

// Control bytes become lowercase \x escapes in both the file name and the text of an InputError,
// while bytes of UTF-8 letters are kept.
TEST(Messages, ControlCharactersAreShownEscaped) {
    EXPECT_EQ(std::string(InputError("a\x1b.loc", 3, "marker 'x\x1b[31my' and \x7f").what()),
              "a\\x1b.loc: line 3: marker 'x\\x1b[31my' and \\x7f");
    EXPECT_EQ(printable("\xc3\xa9t\xc3\xa9 \x01"), "\xc3\xa9t\xc3\xa9 \\x01");
}
