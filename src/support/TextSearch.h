#pragma once
// Searching texts and taking separated lists apart.

#include "framework/CString.h"

// The offset of what in text, searched ignoring ASCII case from offset from on; -1 when it is not
// there or from lies outside text.
int FindFrom(CString text, CString what, int from);

// The piece number index (from 0) of a list separated by a one-character separator, trimmed at both
// ends; start (may be null) gets its offset. False, with piece "" and start -1, when the list has
// fewer pieces or text or separator is empty. A list ending in the separator has a last, empty piece.
bool GetToken(CString text, CString separator, unsigned index, CString* piece, int* start);

// The text in front of the first occurrence of separator (case-sensitive); the whole text when it
// does not occur, or when separator is empty or longer than text.
CString GetTextBefore(CString text, CString separator);
