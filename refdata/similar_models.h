#pragma once
// The similar-model tables: for a type without a usable livery, the types of its similar groups
// that have liveries, in general and for one airline. Built on the start-up worker from the
// database's similar groups and the livery catalogue, before the main loop reads them.

// Builds dbase.similarModelsWithLivery and dbase.airlineSimilarModels anew from the catalogue
// and logs "{} similar model definitions".
void gf_buildSimilarModels();
// Empties both tables, as the livery catalogue they were built from is emptied.
void gf_clearSimilarModels();
