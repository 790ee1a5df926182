#include "qtlprob/qprob.hpp"

namespace qtlprob {

// Placeholder until the scan is built: only the normalisation.
void qprob(qtl_regression::ConfigurationStore& store, const TraitValues&, textio::RecordWriter&,
           textio::RecordWriter&) {
    qtl_regression::normalise_probabilities(store);
}

}  // namespace qtlprob
