// Lets a word scanner read the text of a web page and pass over its markup:
// decoding character escapes in a word, reading whole tags, and skipping a tag
// together with a comment or a script or style element it opens. The handling
// is lexical: a tag is the text from a '<' to the next '>'. The stream
// operations assume a tokenizer that does not discard delimiters.
#ifndef SUPPORT_HTML_UTILS_H_
#define SUPPORT_HTML_UTILS_H_

#include "support/streamtokenizer.h"

// Decodes, in place, the escapes "&lt;" "&gt;" "&amp;" "&quot;" "&nbsp;" "&apos;"
// and the numeric "&#N;" and "&#xH;" (low 8 bits of the number). Anything else
// stays as it is; a decoded zero ends the text.
void RemoveEscapeCharacters(char text[]);

// Reads the next whole tag, '<' through '>', into htmlBuffer (at least 3 bytes;
// a longer tag is cut to fit, its rest dropped) and returns true; false at end
// of input or when the tag is never closed.
bool GetNextTag(streamtokenizer *st, char htmlBuffer[], int htmlBufferLength);

// With the stream just after a '<', consumes the rest of that tag and, when the
// tag opens a comment or a script or style element, everything through its end.
void SkipIrrelevantContent(streamtokenizer *st);

#endif  // SUPPORT_HTML_UTILS_H_
