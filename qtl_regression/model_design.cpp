/*
 * Fills the regression matrix of one QTL model from the rows of a scan position. model_regressors
 * turns a row's four homologue presences into the model's p regressors. build_model_design grows
 * the shared storage to offspring × kMaxPatterns rows and never shrinks it. It then packs each
 * kept row in turn, so design.rows counts only the rows written.
 */
#include "qtl_regression/model_design.hpp"

#include <stdexcept>
#include <string>

namespace qtl_regression {

namespace {
// The homologue pairs of model 0's columns and of models 5 to 10.
constexpr int kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
}  // namespace

void model_regressors(QtlModel model, const std::array<double, 4>& h, double* x) {
    if (model == 0) {
        // Column j is the product of the presences of pair j. For j = 2 that is h[0] * h[3], which
        // is 1 only when homologues 1 and 4 are both present.
        for (int j = 0; j < 6; ++j) x[j] = h[kPairs[j][0]] * h[kPairs[j][1]];
    } else if (model <= 4) {
        // Models 1 to 4 take homologue model − 1, so model 3 reads h[2]. The complement beside it
        // makes the two columns sum to 1.
        const double v = h[static_cast<std::size_t>(model - 1)];
        x[0] = v;
        x[1] = 1.0 - v;
    } else {
        // Models 5 to 10 index the pairs from 0, so model 7 gives kPairs[2] = {0, 3}. The index is
        // checked only by build_model_design.
        const auto& pair = kPairs[model - 5];
        const double v = h[pair[0]] * h[pair[1]];
        x[0] = v;
        x[1] = 1.0 - v;
    }
}

void build_model_design(const PositionRows& rows, QtlModel model, DesignMatrix& design) {
    if (!valid_model(model)) throw std::invalid_argument("QTL model " + std::to_string(model) + " does not exist");
    const int p = model_regressors(model);
    const std::size_t capacity = static_cast<std::size_t>(rows.offspring) * kMaxPatterns;
    if (design.values.size() < capacity * DesignMatrix::kColumns) design.values.resize(capacity * DesignMatrix::kColumns);
    if (design.individual.size() < capacity) design.individual.resize(capacity);
    design.p = p;
    int n = 0;
    for (int i = 0; i < rows.offspring; ++i) {
        const int count = rows.count[static_cast<std::size_t>(i)];
        for (int k = 0; k < count; ++k) {
            const auto e = rows.index(i, k);
            const double w = rows.weight[e];
            // Written as !(w > 0) so that a NaN weight is dropped too.
            if (!(w > 0.0)) continue;
            double* row = &design.values[static_cast<std::size_t>(n) * DesignMatrix::kColumns];
            model_regressors(model, rows.presence[e], row);
            // The weight and trait follow the p regressors, so 8 columns fit model 0's 6 + 2.
            row[p] = w;
            row[p + 1] = rows.trait[e];
            design.individual[static_cast<std::size_t>(n)] = i;
            ++n;
        }
    }
    design.rows = n;
}

}  // namespace qtl_regression
