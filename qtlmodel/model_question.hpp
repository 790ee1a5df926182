// The model question of qtlmodel and qtlperm.
#pragma once

#include "qtl_regression/model_design.hpp"
#include "textio/textio.hpp"

namespace qtlmodel {

// Asks "Which model (0-10)?" and reads one integer. An answer outside 0 to
// 10 has no model design: the console says " Model must be 0 to 10" and the
// question is asked again. Input that ends, or an answer that is not an
// integer, throws textio::InputError.
qtl_regression::QtlModel ask_model(textio::Console& console);

}  // namespace qtlmodel
