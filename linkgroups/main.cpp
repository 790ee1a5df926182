/*
 * Entry point: runs the linkage grouping main routine under textio's program runner.
 */
#include "linkgroups/linkgroups.hpp"
#include "textio/textio.hpp"

int main() { return textio::run_program("linkgroups", linkgroups::marker_grouping_main); }
