// The download: the terminal's collected records into the site's text files.
//
// How it runs (dl_Click, through the frame; the dl button, DOWNLOAD and
// DOWNLOAD#): the data layout settings and the master text; the records
// fetched block by block (first the ">DATA+" store, then ">DATA"; a block of
// fewer than 31 records is a store's last); split into one text per output
// file (download/records.h), subtotalled, column-mapped and cut to fixed
// widths (download/columns.h); each written whole and durably, with its
// backup in data\bak; and only when every file is on disk is the terminal
// cleared (unless [File] CLTOT is "0"). post.exe runs last when [File] EXT
// ends in "1".
//
// A record that no file takes (no positive identifier, or none at all) and
// that nobody deleted is kept as the terminal sent it, one a line, in
// data\bak\unfiled<yyyymmdd>_<hhmmss>.txt, durably with the files; the final
// box names the file and the count, and an unattended run says it on the
// standard error stream beside its "OK".
//
// Whatever goes wrong, no record is lost: the checks that need nothing but
// the received records (an output name outside data\, two identifiers with
// one output name) run before anything is written or deleted; a file that
// cannot be written, an identifier that is no number and a 31st identifier
// end the run after the other files are written, with the terminal's
// records left in place.
#pragma once

#include "session/outcome.h"
#include "session/state.h"

namespace kyr {

// Where the files go: data\<name>.txt, the data folder emptied first of its
// other .txt files (the dl button, DOWNLOAD); or each a new file
// data\download\<name><yyyymmdd>_<hhmmss>.txt beside those of earlier runs,
// for READ to merge (DOWNLOAD#).
enum class DownloadMode { data_files, stamped };

// The dl button, DOWNLOAD and DOWNLOAD#.
Outcome dl_Click(State& state, const RunContext& run, DownloadMode mode);

// Runs post.exe in the program directory and waits for it with the window
// alive; a program that cannot be started is skipped silently.
void post_rtn(State& state);

}  // namespace kyr
