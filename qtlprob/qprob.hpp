// The interval-mapping stage of qtlprob: scans every trait along the map with
// the six-genotype model, tests the simpler models at each trait's best
// position and writes the rest of the QTL report.
#pragma once

#include <string>
#include <vector>

#include "qtl_regression/configuration_store.hpp"
#include "textio/textio.hpp"

namespace qtlprob {

// The traits as qtlprob holds them: names cut or padded to 20 characters,
// values[t][i] the value of trait t for offspring i (missing when its nearest
// integer is -99).
struct TraitValues {
    std::vector<std::string> names;
    std::vector<std::vector<double>> values;
};

// Normalises the configuration probabilities in `store` in place (the
// configuration file is written from them afterwards), scans, and appends the
// trait summaries, profiles and model tests to `report`; progress lines go to
// `console`.
void qprob(qtl_regression::ConfigurationStore& store, const TraitValues& traits,
           textio::RecordWriter& report, textio::RecordWriter& console);

}  // namespace qtlprob
