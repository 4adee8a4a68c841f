// Opening and reading the files a program is named, without ever waiting on one:
// a plain open of a named pipe waits for a writer, and a folder opens but cannot
// be read. Anything but the kinds of file asked for is refused at once.
#ifndef SUPPORT_REGULAR_FILE_H_
#define SUPPORT_REGULAR_FILE_H_

#include <string>

// The kinds of file an open accepts; a symbolic link counts as what it points to.
enum class FileKinds {
  kRegularOnly,
  // Also a character device such as /dev/null or a terminal, and the program's own
  // standard input under a name such as /dev/stdin: streams a user names on purpose.
  kRegularOrStream,
};

// Opens `path` read-only without waiting and checks its kind. Returns true with
// `*fd` open in blocking mode (the caller closes it), or false with `*fd` -1,
// nothing left open and `*err` saying why: the system's reason (a folder's is
// "Is a directory"), or "not a regular file".
bool openRegularFile(const std::string &path, int *fd, std::string *err,
                     FileKinds kinds = FileKinds::kRegularOnly);

// Reads the whole of what openRegularFile opens into `contents`. Returns false
// with `*err` set when it cannot be opened or a read fails.
bool readRegularFile(const std::string &path, std::string *contents, std::string *err,
                     FileKinds kinds = FileKinds::kRegularOnly);

#endif  // SUPPORT_REGULAR_FILE_H_
