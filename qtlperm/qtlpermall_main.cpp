/*
 * Entry point of qtlpermall, which runs all_models_threshold_main under textio::run_program.
 */
#include "qtlperm/threshold_programs.hpp"
#include "textio/textio.hpp"

int main() { return textio::run_program("qtlpermall", qtlperm::all_models_threshold_main); }
