// Single-marker analysis: observed band patterns, the optional
// double-reduction test, and the configuration tables.
#include <string>

#include "marker_model/marker_model_internal.hpp"

namespace marker_model {

namespace {

// Two layouts of the same table. The Segregation form adds headings, a count column and a closing
// blank record; any other form prints one heading and the pattern proportions only.
void write_observed_block(textio::RecordWriter& report, OutputForm form, const ObservedPatternTable& observed, int n) {
    static const textio::Layout kText("1X, A");
    static const textio::Layout kSegregationRow("1X, 8I2, 1X, I4, 1X, F8.4");
    static const textio::Layout kPairwiseRow("1X, 8I2, 1X, F8.4");
    if (form == OutputForm::Segregation) {
        report.empty();
        report.fixed(kText, {" The observed offspring band pattern: "});
        report.fixed(kText, {" Pattern         Count  Proportion"});
        for (const ObservedPattern& p : observed) {
            const auto& s = p.scores;
            // Counts are stored as doubles, so the I4 field gets an explicit integer and the
            // proportion divides without truncation: 12 of 48 offspring print as 0.2500.
            report.fixed(kSegregationRow, {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7],
                                           static_cast<long long>(p.count), p.count / n});
        }
        report.empty();
    } else {
        report.fixed(kText, {"The observed offspring band pattern: "});
        for (const ObservedPattern& p : observed) {
            const auto& s = p.scores;
            report.fixed(kPairwiseRow, {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], p.count / n});
        }
    }
}

// The record for a marker whose parent shows more bands than a tetraploid
// genotype can hold.
void write_outside_model(textio::RecordWriter& report, int parent, int bands_shown) {
    const std::string text = "Marker outside the model: parent " + textio::edit_integer(parent, 1) + " shows " +
                             textio::edit_integer(bands_shown, 1) + " bands (at most " +
                             textio::edit_integer(kMaxBandsShown, 1) + ")";
    report.free({text});
}

void write_posterior_heading(textio::RecordWriter& report, const char* presence) {
    static const textio::Layout kText("1X, A");
    const std::string text = std::string("Posterior probabilities in ") + presence + " of \tdouble reduction";
    report.empty();
    report.fixed(kText, {text});
}

}  // namespace

// Reads both parents' shown bands and the observed patterns, then writes the observed block and
// rejects markers outside the model. After the optional double-reduction test, it returns the
// configurations scored at rate 0.
MarkerAnalysisResult analyse_marker_configurations(const MarkerAnalysisInput& input, OutputForm form,
                                                   textio::RecordWriter* report, textio::RecordWriter* console) {
    MarkerAnalysisResult result;
    const int n = static_cast<int>(input.offspring.size());
    const ParentBandList parent1 = parent_band_list(input.phenotype_p1);
    const ParentBandList parent2 = parent_band_list(input.phenotype_p2);
    const ObservedPatternTable observed = observed_patterns(input.offspring);

    // The Linkgroups form silences both writers whatever the caller passes, so every write below
    // is guarded by a null check.
    textio::RecordWriter* out = form == OutputForm::Linkgroups ? nullptr : report;
    if (form == OutputForm::Linkgroups) console = nullptr;
    if (out) write_observed_block(*out, form, observed, n);

    // A parent showing more than four bands has no genotype table. After one record per offending
    // parent, the result returns with no configurations and analysed false.
    if (parent1.count > kMaxBandsShown || parent2.count > kMaxBandsShown) {
        if (out) {
            if (parent1.count > kMaxBandsShown) write_outside_model(*out, 1, parent1.count);
            if (parent2.count > kMaxBandsShown) write_outside_model(*out, 2, parent2.count);
            out->empty();
        }
        result.analysed = false;
        return result;
    }

    // The Pairwise form never runs the test, so its result keeps the default rate and statistic
    // even when double reduction was requested.
    if (input.double_reduction && form != OutputForm::Pairwise) {
        static const textio::Layout kEstimate("1X, A, F8.4, 2X, F8.4");
        static const textio::Layout kText("1X, A");
        const DoubleReductionTest test = test_double_reduction(n, parent1, parent2, observed);
        result.double_reduction_tested = true;
        result.alpha_hat = test.alpha_hat;
        result.likelihood_ratio = test.likelihood_ratio;
        if (out) {
            out->fixed(kText, {"Test for double reduction"});
            out->fixed(kEstimate, {"MLE of alpha and LR test: ", test.alpha_hat, test.likelihood_ratio});
        }
        // The console line does not depend on a report being present.
        if (console) console->fixed(kEstimate, {"MLE and LODs: ", test.alpha_hat, test.likelihood_ratio});
        if (out) {
            write_posterior_heading(*out, "presence");
            // The table at the estimated rate is only written; its returned configurations are
            // discarded.
            score_parental_configurations(n, parent1, parent2, input.information, test.alpha_hat, observed, form,
                                          out);
        }
        // Without a report the table at the estimated rate has no effect:
        // only the rate-0 configurations are returned.
    }

    if (out && form == OutputForm::Segregation) write_posterior_heading(*out, "absence");
    // The returned configurations always come from rate 0, whatever estimate the test produced.
    result.configurations =
        score_parental_configurations(n, parent1, parent2, input.information, 0.0, observed, form, out);
    return result;
}

}  // namespace marker_model
