/*
 * Checks the design columns that each QTL model gives to a presence pattern of homologues 1 to 4,
 * and the rows that build_model_design takes from a PositionRows. The helper sizes a vector with
 * the one-argument model_regressors and fills it with the three-argument one. Model 0 has six
 * columns, one per pair 12, 13, 14, 23, 24, 34; models 1 to 10 have two, with and without their
 * homologue or pair.
 */
#include "qtl_regression/model_design.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace qtl_regression {
namespace {

std::vector<double> regressors(QtlModel model, std::array<double, 4> h) {
    // The vector is sized to the model's column count before the filling overload writes into
    // x.data().
    std::vector<double> x(static_cast<std::size_t>(model_regressors(model)));
    model_regressors(model, h, x.data());
    return x;
}

TEST(ModelDesign, ColumnsOfEveryModel) {
    // Homologues 1 and 4 present (pair 14).
    const std::array<double, 4> h14{1, 0, 0, 1};
    // Pair 14 is the third of the six pairs, so model 0 sets column 2; model 7 tests pair 14 and
    // sets its first column.
    EXPECT_EQ(regressors(0, h14), (std::vector<double>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(regressors(7, h14), (std::vector<double>{1, 0}));
    // Homologues 1 and 2 present: models 1 to 10 in turn.
    const std::array<double, 4> h12{1, 1, 0, 0};
    // Models 1 to 4 test homologues 1 to 4 and models 5 to 10 the pairs 12 to 34, so with
    // homologues 1 and 2 present only models 1, 2 and 5 use the first column.
    const std::vector<std::vector<double>> expected{{1, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0},
                                                    {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}};
    for (QtlModel m = 1; m <= 10; ++m) EXPECT_EQ(regressors(m, h12), expected[static_cast<std::size_t>(m - 1)]) << m;
    EXPECT_EQ(regressors(0, {0, 0, 1, 1}), (std::vector<double>{0, 0, 0, 0, 0, 1}));
}

TEST(ModelDesign, RowsOfPositiveWeightInOffspringAndRowOrder) {
    PositionRows rows;
    rows.resize(3);
    rows.count = {2, 1, 2};
    const auto set = [&](int i, int k, std::array<double, 4> h, double w, double y) {
        rows.presence[rows.index(i, k)] = h;
        rows.weight[rows.index(i, k)] = w;
        rows.trait[rows.index(i, k)] = y;
    };
    set(0, 0, {0, 1, 1, 0}, 0.25, 5.0);
    set(0, 1, {1, 1, 0, 0}, 0.75, 5.0);
    set(1, 0, {1, 0, 1, 0}, 0.0, 7.0);  // missing value or no configuration
    set(2, 0, {1, 0, 0, 1}, std::numeric_limits<double>::quiet_NaN(), 9.0);
    set(2, 1, {0, 0, 1, 1}, 1.0, 9.0);

    // Offspring 1's only row has weight 0 and offspring 2's first row a NaN weight; neither gets a
    // design row, so three rows remain, tagged with offspring 0, 0 and 2 in input order.
    DesignMatrix design;
    build_model_design(rows, 0, design);
    ASSERT_EQ(design.rows, 3);
    EXPECT_EQ(design.p, 6);
    EXPECT_EQ(design.individual[0], 0);
    EXPECT_EQ(design.individual[1], 0);
    EXPECT_EQ(design.individual[2], 2);
    // Each design row holds the p regressors, then the weight in column p and the trait in column
    // p + 1; with p = 6 those are columns 6 and 7.
    const std::vector<std::vector<double>> expected{{0, 0, 0, 1, 0, 0, 0.25, 5.0},
                                                    {1, 0, 0, 0, 0, 0, 0.75, 5.0},
                                                    {0, 0, 0, 0, 0, 1, 1.0, 9.0}};
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 8; ++j) EXPECT_EQ(design.at(r, j), expected[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)]);

    // Rebuilding into the same DesignMatrix sets p to model 8's two columns and keeps the same
    // three rows.
    build_model_design(rows, 8, design);  // pair 23: present on the first row only
    ASSERT_EQ(design.rows, 3);
    EXPECT_EQ(design.p, 2);
    EXPECT_EQ(design.at(0, 0), 1.0);
    EXPECT_EQ(design.at(1, 1), 1.0);
    EXPECT_EQ(design.weight(1), 0.75);
    EXPECT_EQ(design.trait(2), 9.0);

    // Models outside 0 to 10 are rejected with std::invalid_argument.
    EXPECT_THROW(build_model_design(rows, 11, design), std::invalid_argument);
    EXPECT_THROW(build_model_design(rows, -1, design), std::invalid_argument);
}

}  // namespace
}  // namespace qtl_regression
