// Linkage map reader, trait readers and the configuration file.
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qtlprob/configuration_file.hpp"
#include "qtlprob/linkage_map.hpp"
#include "qtlprob/trait_file.hpp"
#include "qtlprob_support.hpp"
#include "support/test_support.hpp"
#include "textio/textio.hpp"

namespace {

using qtlprob_test::spaces;
using test_support::split_records;

// One map record: name in 20 columns, position in 6, 5 blanks, four codes,
// 2 blanks, four codes.
std::string map_record(const std::string& name, const std::string& position, const std::string& p1,
                       const std::string& p2) {
    // The position is right-aligned in its 6 columns by the blanks put before it, so "30.0" gets
    // two leading blanks and "125" gets three.
    return textio::pad(name, 20) + spaces(6 - static_cast<int>(position.size())) + position + spaces(5) + p1 +
           spaces(2) + p2 + "\n";
}

// The stream is wrapped in an InputFile named "x.map", so every InputError from the reader carries
// that name; the refusal test checks this.
qtlprob::LinkageMap read_map(const std::string& text) {
    std::istringstream in(text);
    textio::InputFile file(in, "x.map");
    return qtlprob::read_linkage_map(file);
}

// Fractions are compared as text in a 7-wide field with 4 decimals and half-even rounding, so a
// value like 0.110600... shows as " 0.1106" and small floating differences beyond the fourth
// decimal do not matter.
std::string f7_4(double v) { return textio::edit_fixed(v, 7, 4, textio::Rounding::HalfEven); }

TEST(LinkageMap, ReadsPositionsWithAndWithoutPointAndHaldaneFractions) {
    // The positions 0.0, 12.5 and 30.0 give distances from the previous marker of 0, 12.5 and
    // 17.5, with the first marker taking 0. Under Haldane's function r = (1 - exp(-2d/100)) / 2, d
    // = 12.5 gives (1 - 0.7788) / 2 = 0.1106 and d = 17.5 gives (1 - 0.7047) / 2 = 0.1477.
    const auto map = read_map("3\n" + map_record("m1", "0.0", "1000", "0000") +
                              map_record("m2", "125", "0120", "3000") + map_record("m3", "30.0", "0008", "0000"));
    ASSERT_EQ(map.markers(), 3);
    EXPECT_EQ(map.names[1], textio::pad("m2", 20));
    EXPECT_DOUBLE_EQ(map.positions[1], 12.5);  // 125 without a point: one implied decimal
    EXPECT_DOUBLE_EQ(map.positions[2], 30.0);
    EXPECT_DOUBLE_EQ(map.distances[0], 0.0);
    EXPECT_DOUBLE_EQ(map.distances[1], 12.5);
    EXPECT_DOUBLE_EQ(map.distances[2], 17.5);
    EXPECT_EQ(f7_4(map.recombination[0]), " 0.0000");
    EXPECT_EQ(f7_4(map.recombination[1]), " 0.1106");
    EXPECT_EQ(f7_4(map.recombination[2]), " 0.1477");
    // Each code column is read as one digit per homologue, so "0120" becomes {0, 1, 2, 0}. Code 8
    // on the third marker is accepted, while 9 is refused in the next test.
    EXPECT_EQ(map.parent1[1], (qtlprob::ParentHomologueCodes{0, 1, 2, 0}));
    EXPECT_EQ(map.parent2[1], (qtlprob::ParentHomologueCodes{3, 0, 0, 0}));
    EXPECT_EQ(map.parent1[2], (qtlprob::ParentHomologueCodes{0, 0, 0, 8}));
    // codes(2, 1) must give the same codes as parent2[1], the second parent at marker index 1.
    EXPECT_EQ(map.codes(2, 1), map.parent2[1]);
}

// The successive gaps are 10, 50 and 100 cM. They give (1 - e^-0.2) / 2 = 0.0906, (1 - e^-1) / 2 =
// 0.3161 and (1 - e^-2) / 2 = 0.4323.
TEST(LinkageMap, HaldaneFractionsOfTenFiftyAndHundredCentimorgans) {
    const auto map = read_map("5\n" + map_record("a", "0.0", "1000", "0000") + map_record("b", "10.0", "1000", "0000") +
                              map_record("c", "60.0", "1000", "0000") + map_record("d", "160.0", "1000", "0000") +
                              map_record("e", "160.0", "1000", "0000"));
    EXPECT_EQ(f7_4(map.recombination[1]), " 0.0906");
    EXPECT_EQ(f7_4(map.recombination[2]), " 0.3161");
    EXPECT_EQ(f7_4(map.recombination[3]), " 0.4323");
    // Two markers at the same position.
    EXPECT_EQ(map.distances[4], 0.0);
    // A zero distance must give exactly zero, so plain equality is used here rather than a
    // tolerance.
    EXPECT_EQ(map.recombination[4], 0.0);
}

TEST(LinkageMap, BlankCodeColumnsAndShortRecordsAreNullAlleles) {
    // The first record fills the 15 code columns (5 + 4 + 2 + 4) with blanks. The second ends
    // right after its position. Both must read as all-zero codes, and the short record must still
    // yield its position.
    const auto map = read_map("2\n" + textio::pad("blank", 20) + "   0.0" + spaces(15) + "\n" +
                              textio::pad("short", 20) + "   5.0\n");
    for (int m = 0; m < 2; ++m) {
        EXPECT_EQ(map.parent1[m], (qtlprob::ParentHomologueCodes{0, 0, 0, 0}));
        EXPECT_EQ(map.parent2[m], (qtlprob::ParentHomologueCodes{0, 0, 0, 0}));
    }
    EXPECT_DOUBLE_EQ(map.positions[1], 5.0);
}

TEST(LinkageMap, RefusesWhatTheModelCannotHold) {
    struct Case {
        const char* what;
        std::string text;
        const char* message_part;
    };
    // The message parts pin down which homologue and parent are named, counting both from 1. The
    // empty part for the bad position matches any message, so that case only checks that an
    // InputError is raised with the file name.
    const std::vector<Case> cases{
        {"allele code 9", "1\n" + map_record("m1", "0.0", "1090", "0000"), "allele code 9 on homologue 3 of parent 1"},
        {"code 9 in parent 2", "1\n" + map_record("m1", "0.0", "1000", "0009"), "homologue 4 of parent 2"},
        {"decreasing position",
         "2\n" + map_record("m1", "10.0", "1000", "0000") + map_record("m2", "5.0", "1000", "0000"),
         "m2 at 5.0 cM lies before the previous marker at 10.0 cM"},
        {"no markers", "0\n", "at least 1"},
        {"file ends early", "2\n" + map_record("m1", "0.0", "1000", "0000"), "ends"},
        {"position not a number", "1\n" + map_record("m1", "x.y", "1000", "0000"), ""},
    };
    for (const auto& c : cases) {
        try {
            read_map(c.text);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const textio::InputError& e) {
            EXPECT_EQ(e.file(), "x.map") << c.what;
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // The line of the faulty record is named.
    try {
        read_map("2\n" + map_record("m1", "10.0", "1000", "0000") + map_record("m2", "5.0", "1000", "0000"));
    } catch (const textio::InputError& e) {
        EXPECT_EQ(e.line(), 3);
    }
}

// --- trait files -----------------------------------------------------------

qtlprob::TraitValues read_traits(const std::string& text, int offspring) {
    std::istringstream in(text);
    textio::InputFile file(in, "x.qua");
    // The third argument is the name of the file that holds the offspring count. Refusals quote
    // it, as in "but s.loc has 2".
    return qtlprob::read_qtlprob_traits(file, offspring, "x.loc");
}

TEST(TraitFile, NamesOnePerRecordAndValuesOverTwoRecordsReadTheSame) {
    // Both inputs carry the same data. In the first, trailing text after the count, after the
    // names and after each value row is ignored, and the quoted name keeps its blank. Values are
    // stored per trait and then per offspring, so values[0] holds trait 1 for both offspring. -99
    // is kept as an ordinary value.
    const auto one_line = read_traits("2 extra\nT1 'trait two' ignored\n1 1.5 -99 ignored\n2 -99.3 -98\n", 2);
    const auto spread = read_traits("2\nT1\n'trait two'\n1 1.5\n-99\n2\n-99.3 -98\n", 2);
    for (const auto* t : {&one_line, &spread}) {
        ASSERT_EQ(t->names.size(), 2u);
        EXPECT_EQ(t->names[0], textio::pad("T1", 20));
        EXPECT_EQ(t->names[1], textio::pad("trait two", 20));
        ASSERT_EQ(t->values.size(), 2u);
        EXPECT_EQ(t->values[0], (std::vector<double>{1.5, -99.3}));
        EXPECT_EQ(t->values[1], (std::vector<double>{-99.0, -98.0}));
    }
}

TEST(TraitFile, NameWidthsOfTheFourPrograms) {
    // The 26-letter name shows the truncation width of each reader: qtlprob keeps 20 characters,
    // qtlmodel keeps 10 with no padding, and the permutation readers pad to 10.
    const std::string text = "1\nabcdefghijklmnopqrstuvwxyz\n1 2.5\n";
    EXPECT_EQ(read_traits(text, 1).names[0], "abcdefghijklmnopqrst");
    std::istringstream in(text);
    textio::InputFile file(in, "x.qua");
    const auto model = qtlprob::read_qtlmodel_traits(file, 1, "test.txt");
    ASSERT_FALSE(model.more_than_one_trait);
    EXPECT_EQ(model.traits.names, (std::vector<std::string>{"abcdefghij"}));
    EXPECT_EQ(model.traits.values, (std::vector<std::vector<double>>{{2.5}}));
}

TEST(TraitFile, QtlmodelReportsMoreThanOneTrait) {
    std::istringstream in("2\nT1 T2\n1 1.0 2.0\n");
    textio::InputFile file(in, "x.qua");
    // With two traits, qtlmodel does not throw. It sets the flag, reports the count and returns no
    // names.
    const auto reading = qtlprob::read_qtlmodel_traits(file, 1, "test.txt");
    EXPECT_TRUE(reading.more_than_one_trait);
    EXPECT_EQ(reading.trait_count, 2);
    EXPECT_TRUE(reading.traits.names.empty());
}

TEST(TraitFile, PermutationProgramsReadTheFirstNameAndValue) {
    const std::string text = "3\nT1 T2 T3\n1 1.0 2.0 3.0\n2 4.0 5.0 6.0\n";
    // Both permutation readers share one signature, so one loop drives them. Each keeps only the
    // first trait, padded to 10, with its values for the two offspring, 1.0 and 4.0.
    for (auto reader : {&qtlprob::read_qtlperm_traits, &qtlprob::read_qtlpermall_traits}) {
        std::istringstream in(text);
        textio::InputFile file(in, "x.qua");
        const auto traits = reader(file, 2, "test.txt");
        EXPECT_EQ(traits.names, (std::vector<std::string>{textio::pad("T1", 10)}));
        EXPECT_EQ(traits.values, (std::vector<std::vector<double>>{{1.0, 4.0}}));
    }
}

TEST(TraitFile, RefusesBadIdentifiersShortFilesAndBadCounts) {
    const std::vector<std::string> bad{
        "1\nT1\nx 1.0\n",      // identifier not an integer
        "1\nT1\n1 1.0\n",      // two offspring wanted, one present
        "1\nT1\n1 abc\n2 1\n", // value not a number
        "-1\n",                // negative count
    };
    // Every text is read for two offspring, so the second case is short by one row.
    for (const auto& text : bad) EXPECT_THROW(read_traits(text, 2), textio::InputError) << text;
}

TEST(TraitFile, QtlmodelReadsAFileOfNoTraitThrough) {
    // The empty list of names passes over its record; the identifiers follow.
    std::istringstream in("0\nnone\n1\n2\n");
    textio::InputFile file(in, "x.qua");
    const auto reading = qtlprob::read_qtlmodel_traits(file, 2, "test.txt");
    EXPECT_FALSE(reading.more_than_one_trait);
    EXPECT_EQ(reading.trait_count, 0);
    EXPECT_TRUE(reading.traits.names.empty());
    EXPECT_TRUE(reading.traits.values.empty());
}

// A file holding values after the last offspring the program takes is
// refused, with the number of offspring rows it holds (rows of the reader's
// own shape; one cut short at the end counts) and the count it was read for.
TEST(TraitFile, FurtherOffspringAreRefusedWithBothCounts) {
    enum Reader { prob, model, perm, permall };
    struct Case {
        const char* name;
        Reader reader;
        std::string text;
        int offspring;
        long line;  // where the file's last offspring row ends
        const char* reason;
    };
    const std::vector<Case> cases{
        {"two rows more", prob, "1\nT1\n1 1.0\n2 2.0\n3 3.0\n4 4.0\n", 2, 6,
         "the file holds 4 offspring but s.loc has 2"},
        {"rows of two traits over two records each", prob, "2\nA B\n1 1.0\n2.0\n2 3.0\n4.0\n3 5.0\n6.0\n", 1, 8,
         "the file holds 3 offspring but s.loc has 1"},
        {"a last row cut short", prob, "2\nA B\n1 1.0 2.0\n2 3.0\n", 1, 4,
         "the file holds 2 offspring but s.loc has 1"},
        {"blank records between rows", prob, "1\nT1\n1 1.0\n\n \t\n2 2.0\n\n", 1, 6,
         "the file holds 2 offspring but s.loc has 1"},
        {"one row more", model, "1\nT1\n1 1.0\n2 2.0\n", 1, 4, "the file holds 2 offspring but test.txt has 1"},
        {"identifiers only", model, "0\nnone\n1\n2\n3\n", 2, 5, "the file holds 3 offspring but test.txt has 2"},
        {"rows of several traits", perm, "3\nA B C\n1 1 7 7\n2 2 8 8\n3 3 9 9\n", 2, 5,
         "the file holds 3 offspring but test.txt has 2"},
        {"a text after the last row", permall, "1\nT\n1 1.0\n2 2.0\nextra\n", 2, 5,
         "the file holds 3 offspring but test.txt has 2"},
        {"no offspring wanted", perm, "1\nT\n1 1.0\n", 0, 3, "the file holds 1 offspring but test.txt has 0"},
    };
    for (const auto& c : cases) {
        // The case name is attached to any failure inside this iteration.
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        textio::InputFile file(in, "x.qua");
        try {
            switch (c.reader) {
            case prob: qtlprob::read_qtlprob_traits(file, c.offspring, "s.loc"); break;
            case model: qtlprob::read_qtlmodel_traits(file, c.offspring, "test.txt"); break;
            case perm: qtlprob::read_qtlperm_traits(file, c.offspring, "test.txt"); break;
            case permall: qtlprob::read_qtlpermall_traits(file, c.offspring, "test.txt"); break;
            }
            ADD_FAILURE() << "no error";
        } catch (const textio::InputError& e) {
            EXPECT_EQ(e.file(), "x.qua");
            EXPECT_EQ(e.line(), c.line);
            // reason() is compared in full here, while other tests only search what() for a part.
            EXPECT_EQ(e.reason(), c.reason);
        }
    }
}

TEST(TraitFile, BlankRecordsAndTheRestOfTheLastRowAreNoFurtherOffspring) {
    // The records end in CR LF. After the second wanted offspring, "3 3.0 more" on the same record
    // and the blank and whitespace-only records that follow are not taken as further offspring, so
    // no error is raised and only 1.0 and 2.0 are kept.
    const auto traits = read_traits("1\r\nT1\r\n1 1.0\r\n2 2.0 3 3.0 more\r\n\r\n \t \r\n\r\n", 2);
    EXPECT_EQ(traits.values, (std::vector<std::vector<double>>{{1.0, 2.0}}));
}

// The names back the trait count that sizes qtlprob's tables: a slash or a
// null value among them ends the read at once. qtlmodel and the permutation
// programs read one name at most and keep a name left out as blanks.
TEST(TraitFile, QtlprobNeedsEveryTraitNamed) {
    for (const auto& [text, trait] : std::vector<std::pair<std::string, std::string>>{
             {"2147483647\n/\n", "trait 1 of 2147483647"},
             {"2147483647\nT1 T2 /\n1 1.0\n", "trait 3 of 2147483647"},
             {"3\nT1,,T3\n1 1.0 2.0 3.0\n", "trait 2 of 3"}}) {
        try {
            read_traits(text, 1);
            ADD_FAILURE() << "no error: " << text;
        } catch (const textio::InputError& e) {
            EXPECT_EQ(e.line(), 2);
            EXPECT_NE(e.reason().find("the names stop before " + trait), std::string::npos) << e.what();
        }
    }
    std::istringstream in("1\n/\n1 2.5\n");
    textio::InputFile file(in, "x.qua");
    const auto model = qtlprob::read_qtlmodel_traits(file, 1, "test.txt");
    // qtlmodel takes the slash as a name left out and keeps it as 10 blanks instead of refusing
    // the file.
    EXPECT_EQ(model.traits.names, (std::vector<std::string>{std::string(10, ' ')}));
}

// --- configuration file ------------------------------------------------------

qtl_regression::Configuration configuration(std::vector<std::array<std::uint8_t, 4>> presence, std::string label,
                                            double probability) {
    // This builds one configuration: per locus, four 0/1 flags for the homologues, plus the
    // pairing label and its probability.
    qtl_regression::Configuration c;
    c.presence = std::move(presence);
    c.label = std::move(label);
    c.probability = probability;
    return c;
}

// Two offspring with 2 and 0 configurations over three loci.
qtl_regression::ConfigurationStore two_offspring_store() {
    qtl_regression::ConfigurationStore store;
    store.offspring = 2;
    store.loci = 3;
    store.positions = {0.0, 12.5, 30.0};
    // Two offspring slots are made, but only the first gets configurations. The second stays
    // empty, which the writer must show as a count of 0.
    store.configurations.resize(2);
    store.configurations[0].push_back(configuration({{1, 1, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}}, "1+4,2+3", 0.75));
    store.configurations[0].push_back(configuration({{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}, "1+3,2+4", 0.25));
    return store;
}

TEST(ConfigurationFile, WritesTheFiveBlocks) {
    std::ostringstream out;
    // The Qtl dialect ends records with CR LF, which the damaged texts below search for.
    textio::RecordWriter writer(out, textio::Dialect::Qtl);
    qtlprob::write_configuration_file(two_offspring_store(), writer);

    // The expected blocks are: offspring and loci counts in 12-column fields; one position per
    // locus, with zero in exponent form and the others in fixed form; one configuration count per
    // offspring; then the flags and the labelled probabilities.
    std::vector<std::string> expected{
        spaces(11) + "2" + spaces(11) + "3",
        "  0.000000000000000E+000",
        "   12.5000000000000     ",
        "   30.0000000000000     ",
        spaces(11) + "2",
        spaces(11) + "0",
    };
    // Homologue 1..4 outermost, then locus, then the two configurations.
    const char* flags[4][3][2] = {{{" 1", " 0"}, {" 1", " 0"}, {" 1", " 0"}},
                                  {{" 1", " 0"}, {" 1", " 0"}, {" 0", " 0"}},
                                  {{" 0", " 1"}, {" 0", " 1"}, {" 1", " 1"}},
                                  {{" 0", " 1"}, {" 0", " 1"}, {" 0", " 1"}}};
    // Only the first offspring has configurations, so every flag is its own. Reading homologue 3
    // at locus 3 gives " 1" from {1,0,1,0} and " 1" from {0,0,1,1}.
    for (auto& k : flags)
        for (auto& m : k)
            for (auto* f : m) expected.emplace_back(f);
    expected.emplace_back("\"1+4,2+3\"   0.750000000000000000");
    expected.emplace_back("\"1+3,2+4\"   0.250000000000000000");
    EXPECT_EQ(split_records(out.str()), expected);
}

TEST(ConfigurationFile, RoundTripThroughTheFolder) {
    test_support::TempFolder folder;
    auto store = two_offspring_store();
    // This appends an empty slot for the third offspring, which then gets one configuration.
    store.configurations.emplace_back();  // a third offspring with one configuration of probability 1
    store.offspring = 3;
    store.configurations[2].push_back(configuration({{0, 1, 1, 0}, {0, 1, 0, 1}, {0, 1, 0, 1}}, "1+2,3+4", 1.0));
    // Writing to a folder creates tempqtl/test.txt beneath it.
    qtlprob::write_configuration_file(store, folder.path());
    ASSERT_TRUE(std::filesystem::is_regular_file(folder.path() / "tempqtl" / "test.txt"));
    const auto text = test_support::read_file(folder.path() / "tempqtl" / "test.txt");
    EXPECT_EQ(split_records(text).back(), "\"1+2,3+4\"   1.000000000000000000");

    const auto back = qtlprob::read_configuration_file(folder.path());
    EXPECT_EQ(back.offspring, store.offspring);
    EXPECT_EQ(back.loci, store.loci);
    EXPECT_EQ(back.positions, store.positions);
    ASSERT_EQ(back.configurations.size(), store.configurations.size());
    for (std::size_t i = 0; i < store.configurations.size(); ++i) {
        ASSERT_EQ(back.configurations[i].size(), store.configurations[i].size()) << i;
        for (std::size_t c = 0; c < store.configurations[i].size(); ++c) {
            EXPECT_EQ(back.configurations[i][c].presence, store.configurations[i][c].presence);
            EXPECT_EQ(back.configurations[i][c].label, store.configurations[i][c].label);
            // Exact equality holds because 0.75, 0.25 and 1.0 are exactly representable and are
            // written with 18 decimals.
            EXPECT_EQ(back.configurations[i][c].probability, store.configurations[i][c].probability);
        }
    }

    // A second run replaces the file.
    qtl_regression::ConfigurationStore empty;
    // An empty store writes only its header, and the earlier longer content must not remain after
    // it.
    qtlprob::write_configuration_file(empty, folder.path());
    EXPECT_EQ(split_records(test_support::read_file(folder.path() / "tempqtl" / "test.txt")),
              (std::vector<std::string>{spaces(11) + "0" + spaces(11) + "0"}));
}

TEST(ConfigurationFile, ReaderRefusesDamagedFiles) {
    std::ostringstream good;
    textio::RecordWriter writer(good, textio::Dialect::Qtl);
    qtlprob::write_configuration_file(two_offspring_store(), writer);
    const std::string text = good.str();

    // Each damaged text replaces the first match only, and the check confirms that the pattern
    // occurs.
    auto damaged = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos);
        return t.replace(at, from.size(), to);
    };
    const std::vector<std::string> bad{
        text.substr(0, text.size() / 2),           // ends early
        damaged("\r\n 1\r\n", "\r\n 2\r\n"),       // a flag other than 0 or 1
        damaged("\"1+3,2+4\"", "\"Unknown\""),     // not a pairing
        damaged(spaces(11) + "0\r\n", "-1\r\n"),   // negative count
    };
    for (const auto& t : bad) {
        std::istringstream in(t);
        textio::InputFile file(in, "tempqtl/test.txt");
        EXPECT_THROW(qtlprob::read_configuration_file(file), textio::InputError);
    }
    test_support::TempFolder folder;
    // A fresh folder has no tempqtl/test.txt, and reading it must also raise InputError.
    EXPECT_THROW(qtlprob::read_configuration_file(folder.path()), textio::InputError);
}

// Offspring without configurations hold no presence flags: the reader's
// work follows the records, not the product of the loci and the offspring
// (4 x 200000 x 200000 empty steps would take minutes).
TEST(ConfigurationFile, OffspringWithoutConfigurationsTakeNoStepPerLocus) {
    constexpr int kCount = 200000;
    // This builds 200000 offspring over 200000 loci: one "0.0" position per locus, then one zero
    // count per offspring, with no flag records at all.
    std::string text = std::to_string(kCount) + " " + std::to_string(kCount) + "\n";
    for (int m = 0; m < kCount; ++m) text += "0.0\n";
    for (int i = 0; i < kCount; ++i) text += "0\n";
    std::istringstream in(text);
    textio::InputFile file(in, "tempqtl/test.txt");
    const auto start = std::chrono::steady_clock::now();
    const auto store = qtlprob::read_configuration_file(file);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // The limit is wide on purpose. The reading only has to stay far below the minutes an
    // offspring-by-locus loop would take.
    EXPECT_LT(took.count(), 30.0);
    EXPECT_EQ(store.offspring, kCount);
    EXPECT_EQ(store.loci, kCount);
    EXPECT_EQ(store.configurations.size(), static_cast<std::size_t>(kCount));
    EXPECT_TRUE(store.configurations.back().empty());
}

// A count far beyond what the file holds ends the read at the end of the
// file; no table is sized from the count before its records are read.
TEST(QtlFiles, DamagedCountsEndAtTheEndOfTheFile) {
    struct Case {
        const char* what;
        std::string text;
        int reader;  // 0 map, 1 traits, 2 configuration file
    };
    // The third case declares 2000000000 configurations for one offspring over zero loci but
    // supplies one label record. The fourth declares 2000000000 offspring after one position and a
    // single count. Each must fail with a message mentioning "ends".
    const std::vector<Case> cases{
        {"map count", "2000000000\n" + map_record("m1", "0.0", "1000", "0000"), 0},
        {"trait count", "2000000000\nT1 T2\n1 1.0 2.0\n", 1},
        {"configurations of an offspring without loci", spaces(11) + "1" + spaces(11) + "0\r\n" + spaces(2) +
                                                            "2000000000\r\n\"1+2,3+4\"   1.000000000000000000\r\n",
         2},
        {"offspring count", "2000000000 1\n0.0\n 1\n", 2},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        textio::InputFile file(in, "x");
        try {
            if (c.reader == 0) qtlprob::read_linkage_map(file);
            if (c.reader == 1) qtlprob::read_qtlprob_traits(file, 1, "x.loc");
            if (c.reader == 2) qtlprob::read_configuration_file(file);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const textio::InputError& e) {
            // Only the word "ends" is required, so each reader can phrase its end-of-file message
            // its own way.
            EXPECT_NE(std::string(e.what()).find("ends"), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

}  // namespace
