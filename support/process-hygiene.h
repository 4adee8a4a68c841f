// The start-up and exit rules every program of the suite keeps, so that a program
// started with odd standard streams neither reads or writes the wrong file nor
// reports a lost write as success.
#ifndef SUPPORT_PROCESS_HYGIENE_H_
#define SUPPORT_PROCESS_HYGIENE_H_

// Call first in main, before anything is opened. Opens /dev/null on each of the
// descriptors 0 to 2 that is closed, so that no data file or socket takes one;
// restores the default action of SIGPIPE, so that writing to a pipe whose reader
// has gone ends the program quietly; and arranges that at exit standard output is
// flushed and checked: a write error ends the program with "<program>: write
// error: <reason>" on standard error and status 1. A broken pipe seen at exit
// (SIGPIPE blocked by the parent) ends it with status 1 and no message. When
// /dev/null cannot be opened the program ends with status 1 at once.
void guardStandardStreams(const char *program);

#endif  // SUPPORT_PROCESS_HYGIENE_H_
