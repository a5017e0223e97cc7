#pragma once
// How deeply TinyXML would nest the elements of a text, found without parsing it.
//
// TinyXML parses each element in a call of its own, without a depth limit, so a deeply nested text
// overflows the stack of whichever thread parses it (the host's). The description loader asks this
// first and refuses a text that nests too deeply. The walk follows the parser's own reading of the
// text (declarations, comments, CDATA, unknown tags, quoted and bare attribute values, character
// references, which the parser reads up to the next ';' over any markup, and the multi-byte steps
// it takes through text once the document is UTF-8), so markup inside a comment, a quoted value or
// a reference is not counted and markup the parser sees is never missed; it needs no stack of its
// own beyond the names of the elements still open.
//
// Threads: any; it keeps no state. It sorts and lowers bytes under the calling thread's locale, as
// the parser does: ask on the thread that parses.

// The greatest element depth the parser reaches in text (the root element is depth 1), counted
// only as far as limit + 1: a result above limit means "deeper than limit". Where the parser stops
// with an error, the walk may go on and count more: such a text is refused by the parser anyway.
// text is zero-terminated.
int XMLNestingDepth(const char* text, int limit);
