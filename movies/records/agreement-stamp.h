// A note that castdb leaves beside the two data files it writes, saying that
// their lists agree (records/list-agreement) and that each file's records lie
// in the order of its table, as they do by construction, for as long as neither
// file changes. A note of an older castdb, which says less, counts as none. It names each file's
// device, inode, size and modification and change times: writing to a file, replacing it or copying
// it voids the note, and a reader then checks the files themselves.
#ifndef MOVIES_RECORDS_AGREEMENT_STAMP_H_
#define MOVIES_RECORDS_AGREEMENT_STAMP_H_

#include <string>

#include "movies/records/data-folder.h"

// Writes the note for <folder>/actordata and <folder>/moviedata as they are
// now, waiting a few milliseconds if need be for the note to come after their
// last change (a clock that does not move in a second leaves no note). Returns
// false with `problem` set when either file cannot be looked at or the note
// cannot be written.
bool writeAgreementStamp(const std::string &folder, std::string *problem);

// True when <folder> holds a note that names the two open files, `actorsFd`
// and `moviesFd`, as they are now, written after they last changed. False for
// no note, another note, or any doubt.
bool agreementStamped(const std::string &folder, int actorsFd, int moviesFd);

#endif  // MOVIES_RECORDS_AGREEMENT_STAMP_H_
