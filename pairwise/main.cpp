/*
 * Starts the pairwise program through textio::run_program with pairwise_main.
 */
#include "pairwise/pairwise_main.hpp"
#include "textio/textio.hpp"

int main() { return textio::run_program("pairwise", pairwise::pairwise_main); }
