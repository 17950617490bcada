#pragma once
// The TBLO folder in the working folder: notes on MSFS 2024 add-on airports the scan cannot read
// (written by the scan workers) and copies of this scan's generated airport files of other
// publishers that are suitable for offline learning, which the user is asked to send to the
// program's maker. Each scan starts the folder anew, under either simulator family; the window
// shows how many airports it holds (windowState.handedOverAirports).
//
// Threads: the start-up worker, before the scan workers start and after they have all ended.
// Filesystem failures raise std::filesystem::filesystem_error to the scan's caller.

// Before the workers: the previous scan's folder removed, the count 0.
void gf_startHandover();
// After the workers: the hand-over of this scan's generated files in airports/my_thirdparty.
void gf_handOverToTblo();
