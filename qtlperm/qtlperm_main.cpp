/*
 * Entry point of qtlperm, which runs permutation_threshold_main under textio::run_program.
 */
#include "qtlperm/threshold_programs.hpp"
#include "textio/textio.hpp"

int main() { return textio::run_program("qtlperm", qtlperm::permutation_threshold_main); }
