/*
 * Runs segregation_main through textio::run_program under the name "segregation".
 */
#include "segregation/segregation.hpp"
#include "textio/textio.hpp"

int main() { return textio::run_program("segregation", segregation::segregation_main); }
