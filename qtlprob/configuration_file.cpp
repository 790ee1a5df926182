/*
 * Writes and reads the configuration file that carries each offspring's candidate configurations
 * between programs. The writer emits the five blocks straight from a ConfigurationStore; the
 * RunFiles variant registers the file as a run output, and the folder-only variant commits it at
 * once. The reader walks the same blocks in the same order and rebuilds the per-offspring lists as
 * flags arrive, so configurations and presence rows exist only once their records have been read.
 */
#include "qtlprob/configuration_file.hpp"

#include <sstream>
#include <system_error>
#include <variant>

namespace qtlprob {

namespace {

const textio::Layout kFlag("I2");
const textio::Layout kLabel("A1, A7, A1, 3X, F20.18");

// Numbers items from 1 in messages, e.g. item_name("position of locus", 0) gives "position of
// locus 1".
std::string item_name(std::string_view what, int i) { return std::string(what) + " " + std::to_string(i + 1); }

}  // namespace

std::filesystem::path configuration_file_path(const std::filesystem::path& folder) {
    return folder / "tempqtl" / "test.txt";
}

std::string configuration_file_display_name() {
    return (std::filesystem::path("tempqtl") / "test.txt").string();
}

void write_configuration_file(const qtl_regression::ConfigurationStore& store, textio::RecordWriter& out) {
    out.free({store.offspring, store.loci});
    for (int m = 0; m < store.loci; ++m) out.free({store.positions[m]});
    for (int i = 0; i < store.offspring; ++i) out.free({static_cast<int>(store.configurations[i].size())});
    // Offspring with no configurations contribute no flags here, which the reader relies on when
    // it skips them.
    for (int k = 0; k < 4; ++k)
        for (int m = 0; m < store.loci; ++m)
            for (int i = 0; i < store.offspring; ++i)
                for (const auto& c : store.configurations[i]) out.fixed(kFlag, {static_cast<int>(c.presence[m][k])});
    for (int i = 0; i < store.offspring; ++i)
        for (const auto& c : store.configurations[i]) out.fixed(kLabel, {"\"", c.label, "\"", c.probability});
}

void write_configuration_file(const qtl_regression::ConfigurationStore& store, const std::filesystem::path& folder,
                              textio::RunFiles& files) {
    // The file is created through the run, so it is put in place only when the run commits.
    textio::OutputFile& file =
        files.create_output(configuration_file_path(folder), configuration_file_display_name(), textio::Dialect::Qtl);
    write_configuration_file(store, file.writer());
}

void write_configuration_file(const qtl_regression::ConfigurationStore& store,
                              const std::filesystem::path& folder) {
    textio::RunFiles files;
    write_configuration_file(store, folder, files);
    // Whatever commit reports on its stream is gathered here and dropped, so this variant writes
    // nothing to the console.
    std::ostringstream no_console;
    files.commit(no_console);
}

qtl_regression::ConfigurationStore read_configuration_file(textio::InputFile& in) {
    qtl_regression::ConfigurationStore store;
    {
        auto st = in.statement();
        st.get(store.offspring, "number of offspring");
        st.get(store.loci, "number of loci");
    }
    // Zero is allowed: no loci leaves positions and flags empty, and no offspring leaves the store
    // empty.
    if (store.offspring < 0 || store.loci < 0) in.fail("the numbers of offspring and loci must not be negative");

    // Tables grow as records are read, so a damaged count cannot make the
    // reader claim more memory than the file backs.
    for (int m = 0; m < store.loci; ++m) {
        auto st = in.statement();
        double position = 0.0;
        st.get(position, item_name("position of locus", m));
        store.positions.push_back(position);
    }
    std::vector<int> counts;
    for (int i = 0; i < store.offspring; ++i) {
        auto st = in.statement();
        int n = 0;
        st.get(n, item_name("number of configurations of offspring", i));
        st.end();
        if (n < 0) in.fail("negative number of configurations for offspring " + std::to_string(i + 1));
        counts.push_back(n);
    }
    // One list per offspring, filled below; offspring with count 0 keep an empty list.
    store.configurations.resize(store.offspring);
    // Only offspring with configurations have flags: the loops below visit
    // them alone, so that their steps follow the records read.
    std::vector<int> configured;
    // E.g. counts {2, 0, 1} give configured {0, 2}, so offspring 2 is skipped in every flag and
    // label pass.
    for (int i = 0; i < store.offspring; ++i)
        if (counts[i] > 0) configured.push_back(i);

    for (int k = 0; k < 4; ++k)
        for (int m = 0; m < store.loci; ++m)
            for (int i : configured) {
                auto& list = store.configurations[i];
                for (int c = 0; c < counts[i]; ++c) {
                    // The item's description is built only for a message: the
                    // file holds millions of these records.
                    auto what = [&] {
                        return "presence of homologue " + std::to_string(k + 1) + " at locus " +
                               std::to_string(m + 1) + " in configuration " + std::to_string(c + 1) +
                               " of offspring " + std::to_string(i + 1);
                    };
                    std::vector<textio::FieldValue> fields;
                    try {
                        fields = in.read_fixed(kFlag, "a presence flag");
                    } catch (const textio::InputError& e) {
                        // Rethrown with the same file and line, the reason extended by which flag
                        // was being read.
                        throw textio::InputError(e.file(), e.line(), e.reason() + " (" + what() + ")");
                    }
                    // The I2 field comes back as an integer alternative of the field variant.
                    const long long flag = std::get<long long>(fields[0]);
                    if (flag != 0 && flag != 1)
                        in.fail("presence flag " + std::to_string(flag) + " (0 or 1 expected) for " + what());
                    // Homologue 1 at locus 1 creates each configuration, and homologue 1 at each
                    // later locus adds its next presence row, so row m exists before homologues 2
                    // to 4 fill it; e.g. with two loci, passes (k=0,m=0) and (k=0,m=1) make the
                    // two rows and passes k=1..3 fill them.
                    if (k == 0 && m == 0) list.emplace_back();
                    auto& presence = list[c].presence;
                    if (k == 0) presence.emplace_back();
                    presence[m][k] = static_cast<std::uint8_t>(flag);
                }
            }

    for (int i : configured) {
        auto& list = store.configurations[i];
        for (int c = 0; c < counts[i]; ++c) {
            auto st = in.statement();
            const std::string what = "configuration " + std::to_string(c + 1) + " of offspring " + std::to_string(i + 1);
            std::string label(7, ' ');
            st.get(label, 7, "pairing label of " + what);
            double probability = 0.0;
            st.get(probability, "probability of " + what);
            st.end();
            // Only the three labels that classify_bivalent_pairing returns with flag 0 are
            // accepted.
            if (label != "1+2,3+4" && label != "1+3,2+4" && label != "1+4,2+3")
                in.fail("pairing label \"" + label + "\" of " + what + " is not a bivalent pairing");
            if (c == static_cast<int>(list.size())) list.emplace_back();  // no loci: no flags made it
            list[c].label = label;
            list[c].probability = probability;
        }
    }
    return store;
}

qtl_regression::ConfigurationStore read_configuration_file(const std::filesystem::path& folder) {
    auto in = textio::InputFile::open(configuration_file_path(folder), configuration_file_display_name());
    return read_configuration_file(*in);
}

}  // namespace qtlprob
