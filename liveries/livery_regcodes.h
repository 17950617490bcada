#pragma once
// The registration codes of liveries, entered into the catalogue's regcodes and specialTitles
// while the catalogue is built: the registrations the scanned liveries declare themselves, then
// the downloaded and the user's registration-code files. Start-up worker only.
//
// Neither source is read yet: both steps leave the tables as they are, so only the tables a
// caller fills itself give registration matches.

// The registrations of scannedLiveries (their atcId) into regcodes.
void gf_addInlineRegcodes();
// The registration-code files over regcodes and specialTitles.
void gf_applyRegcodeFiles();
