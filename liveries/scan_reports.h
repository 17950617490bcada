#pragma once
// The report files of the liveries scan under output: the removal of the previous scan's
// reports and saved scan when a scan starts, and the writing of the new reports from the report
// lists, with a summary of each in the log, after the walk. Neither failure stops the scan.
//
// Threads: start-up worker only, while no scan worker runs; the report lists are read without
// their mutexes.

// Deletes the reports and the saved scan of the previous scan, then the errors folder; the
// first failure is logged and ends the removal.
void gf_removeScanReports();
// Writes every report whose list is not empty (sorted where its file wants it) and logs its
// summary line; a failure ends the writing without a message.
void gf_writeScanReports();
