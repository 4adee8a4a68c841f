// What the fuzz targets share: a scratch folder for the code that reads files,
// and the one way a target reports a broken property.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

// A folder of this process's own under $TMPDIR, else /dev/shm, else /tmp; made on
// first use and removed when the process exits.
const std::string &scratchFolder();

// Replaces the file at `path` with `size` bytes of `data`; a file that cannot be
// written is reported as a fault, since the run would test nothing.
void writeScratchFile(const std::string &path, const uint8_t *data, size_t size);

// True when text is well-formed UTF-8.
bool fuzzIsUtf8(const std::string &text);

// Writes "broken property: <what>" on standard error and aborts, which the fuzzer
// records as a crash together with the input.
[[noreturn]] void fuzzFault(const std::string &what);

#endif  // FUZZ_FUZZ_SUPPORT_H_
