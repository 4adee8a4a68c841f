// Decodes the character references of HTML text ("&amp;", "&#8217;",
// "&#x263A;") to UTF-8, for text that reaches the reader as characters rather
// than bytes: Atom titles in HTML and the words of any script.
#ifndef NEWS_CHARACTER_REFERENCES_H_
#define NEWS_CHARACTER_REFERENCES_H_

// Rewrites text in place, never longer: each numeric reference and each of the
// common named ones through its ';' becomes its character in UTF-8 (U+FFFD for
// a code point no character has); anything else stays as it is.
void DecodeCharacterReferences(char *text);

#endif  // NEWS_CHARACTER_REFERENCES_H_
