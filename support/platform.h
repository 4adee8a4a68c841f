// The two builds of the suite come from the same sources. TARGET_PLATFORM_SOLARIS
// (set by the build from TARGET_PLATFORM) selects, at compile time, the few places
// where the Solaris build behaves differently; each lives in a small layer:
//
//   assertion reports  support/assertion.h      "Assertion failed: <text>, file <f>, line <n>",
//                                               with NULL spelled as written and no function name
//   random numbers     support/platform-rand.h  rand() with RAND_MAX 32767
//   host name lookup   support/solaris-netdb.h  gethostbyname_r returning the entry
//   TLS                support/tls-stream.h     none: its C library makes no stdio stream
//                                               over a TLS session, so https:// fails
//   movie data         movies/                  big-endian data files; castchain reads
//                                               <root>big-endian without consulting OSTYPE
//   feedscan           news/                    never starts the thread package
//
// Everything else is the same in both builds and runs on this machine.
#ifndef SUPPORT_PLATFORM_H_
#define SUPPORT_PLATFORM_H_

#ifndef TARGET_PLATFORM_SOLARIS
#error "TARGET_PLATFORM_SOLARIS must be defined to 0 or 1 by the build"
#endif

// True in the Solaris build, for code that can choose with an ordinary `if`.
inline constexpr bool kSolarisBuild = TARGET_PLATFORM_SOLARIS != 0;

#endif  // SUPPORT_PLATFORM_H_
