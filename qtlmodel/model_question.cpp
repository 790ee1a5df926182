/*
 * Asks for the model number repeatedly, until the console yields an integer that qtl_regression
 * accepts as a model.
 */
#include "qtlmodel/model_question.hpp"

namespace qtlmodel {

qtl_regression::QtlModel ask_model(textio::Console& console) {
    for (;;) {
        console.prompt("Which model (0-10)?");
        const int model = console.integer("model number");
        if (qtl_regression::valid_model(model)) return model;
        console.prompt("Model must be 0 to 10");
    }
}

}  // namespace qtlmodel
