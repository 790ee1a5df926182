/*
 * Entry point that runs the single-trait scan through textio's program runner under the name
 * qtlmodel.
 */
#include "qtlmodel/single_trait_scan.hpp"
#include "textio/textio.hpp"

int main() { return textio::run_program("qtlmodel", qtlmodel::single_trait_scan_main); }
