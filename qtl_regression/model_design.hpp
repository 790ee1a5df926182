// QTL models and their regression designs.
//
// Model 0 has six regressors, the indicators of the six homologue-pair
// classes 12, 13, 14, 23, 24, 34 of the mapped parent; models 1 to 4 have the
// presence and the absence of homologue 1..4; models 5 to 10 the presence and
// the absence of the pair 12, 13, 14, 23, 24, 34. The regressors of every
// model sum to 1 on each row, so no model has an intercept.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "qtl_regression/position_rows.hpp"

namespace qtl_regression {

using QtlModel = int;
inline constexpr QtlModel kLastModel = 10;
inline constexpr int kMaxRegressors = 6;

constexpr bool valid_model(QtlModel model) { return model >= 0 && model <= kLastModel; }
// p: 6 for model 0, 2 for models 1 to 10.
constexpr int model_regressors(QtlModel model) { return model == 0 ? 6 : 2; }

// The regression matrix of one fit: one row per position row of positive
// weight, in offspring order and, within an offspring, in row order.
// Row r holds its p regressors in columns 0..p-1, its weight in column p and
// its trait value in column p + 1 (kColumns values per row, the rest unused).
// individual[r] is the offspring (0-based) of row r.
struct DesignMatrix {
    static constexpr int kColumns = 8;
    int rows = 0;
    int p = 0;
    std::vector<double> values;  // capacity rows x kColumns
    std::vector<int> individual;

    double at(int r, int column) const { return values[static_cast<std::size_t>(r) * kColumns + static_cast<std::size_t>(column)]; }
    double& at(int r, int column) { return values[static_cast<std::size_t>(r) * kColumns + static_cast<std::size_t>(column)]; }
    double weight(int r) const { return at(r, p); }
    double trait(int r) const { return at(r, p + 1); }
};

// The regressors of `model` for a row with homologue presences h (0 or 1).
void model_regressors(QtlModel model, const std::array<double, 4>& h, double* x);

// Builds the design of `model` from the position rows: rows whose weight is
// not greater than 0 (or not a number) are left out. The matrix keeps its
// storage between calls. `model` must be 0 to 10 (std::invalid_argument
// otherwise).
void build_model_design(const PositionRows& rows, QtlModel model, DesignMatrix& design);

}  // namespace qtl_regression
