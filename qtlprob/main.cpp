/*
 * Returns, as exit status, textio::run_program's result for qtl_probabilities_main.
 */
#include "qtlprob/qtl_probabilities.hpp"
#include "textio/textio.hpp"

int main() { return textio::run_program("qtlprob", qtlprob::qtl_probabilities_main); }
