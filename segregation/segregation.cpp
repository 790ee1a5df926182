// Main routine of the segregation program.
#include "segregation/segregation.hpp"

#include <istream>
#include <ostream>

#include "marker_model/marker_model.hpp"
#include "segregation/marker_score_file.hpp"
#include "textio/textio.hpp"

namespace segregation {

// The dialogue asks for the stem, then the double-reduction answer, then the information answer.
// Files are opened only after all three are given.
int segregation_main(std::istream& in, std::ostream& out, const std::filesystem::path& folder) {
    textio::Console console(in, out, textio::Dialect::Marker);
    console.prompt("Input file name (file.dat, max 8 characters)");
    const std::string stem = console.stem();
    console.prompt("Do you want to test for double reduction? (y/n)");
    const bool double_reduction = console.yes_no("answer on double reduction");
    console.prompt("Do you want information on all parental genotypes examined? (y/n)");
    const bool information = console.yes_no("answer on information");

    const std::string input_name = textio::file_name(stem, ".dat");
    const std::string report_name = textio::file_name(stem, ".seg");
    textio::RunFiles files;
    const auto input = files.open_input(folder / input_name, input_name);
    textio::OutputFile& report_file = files.create_output(folder / report_name, report_name, textio::Dialect::Marker);
    textio::RecordWriter& report = report_file.writer();

    // Duplicate-band notes from the reader go to the report before the phenotype block.
    const MarkerScores file = read_marker_score_file(*input, report);
    write_phenotype_block(report, file);
    report.empty();

    static const textio::Layout kLocus("A, 2X, I4, 2X, A");
    // One analysis input is reused for all markers. The two answers are set once, while the
    // phenotypes and the offspring list are replaced for each marker.
    marker_model::MarkerAnalysisInput analysis;
    analysis.double_reduction = double_reduction;
    analysis.information = information;
    for (int m = 0; m < file.markers; ++m) {
        report.fixed(kLocus, {"Locus ", m + 1, file.names[m]});
        console.out().fixed(kLocus, {"Locus ", m + 1, file.names[m]});
        // The flush lets the locus line show on the console before the analysis of that marker
        // starts.
        console.out().flush();

        analysis.phenotype_p1 = file.phenotype_p1[m];
        analysis.phenotype_p2 = file.phenotype_p2[m];
        analysis.offspring.clear();
        for (int i = 0; i < file.offspring; ++i) {
            const auto& scores = file.at(m, i);
            // An offspring whose first band scores 9 is left out of this marker's analysis
            // entirely, whatever its other bands hold.
            if (scores[0] != 9) analysis.offspring.push_back(scores);
        }
        marker_model::analyse_marker_configurations(analysis, marker_model::OutputForm::Segregation, &report,
                                                    &console.out());
    }
    // The files are committed only after every marker has been analysed.
    files.commit(out);
    return 0;
}

}  // namespace segregation
