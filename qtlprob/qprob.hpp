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
//
// A fit without a result (see qtl_regression::FitStatus) never shows numbers:
//  - a trait for which no position gives a fit has, in the summary, its
//    number, its name and the reason, and in place of its block an empty
//    record and the reason with the trait number, e.g.
//    " No individual with a value for trait           2" (also "Too few
//    individuals with a value for trait", "No residual variation for trait",
//    "No finite fit for trait");
//  - a profile position without a fit is written as its position and
//    "No fit"; it never holds the best position, and any position with a fit
//    replaces one without;
//  - a model test without a fit is written as the model number and "No fit"
//    in records d2 and e.
// Throws qtl_regression::ScanError when the store cannot be scanned (no
// locus, a pairing label that names no pairing), and std::runtime_error when
// the trait values do not match the names or the offspring.
void qprob(qtl_regression::ConfigurationStore& store, const TraitValues& traits,
           textio::RecordWriter& report, textio::RecordWriter& console);

}  // namespace qtlprob
