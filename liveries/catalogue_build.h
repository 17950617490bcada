#pragma once
// The build of the livery catalogue from scannedLiveries, once per process, with its summary in
// the log: the counts, the generic liveries and per aircraft category the liveries and models
// found. A traffic category without any livery is switched off (and saved) and its checkbox
// disabled, so that no live aircraft of it is created. Start-up worker only.

// Builds the tables from scannedLiveries (which the scan sorts by airline, then type) and the
// similar-model tables after them; logs the skip line and changes nothing when already built.
void gf_processScannedLiveries();
