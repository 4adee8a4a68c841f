// Reading a file whole into memory: for the tools and tests that read data files
// at once rather than mapping them.
#ifndef SUPPORT_WHOLE_FILE_H_
#define SUPPORT_WHOLE_FILE_H_

#include <string>

// Replaces `contents` with the bytes of the file at `path` and returns true, or
// returns false with `err` set to "<path>: cannot be read" when the file cannot be
// opened or read to its end.
bool readWholeFile(const std::string &path, std::string *contents, std::string *err);

#endif  // SUPPORT_WHOLE_FILE_H_
