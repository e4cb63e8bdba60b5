/*
 * Searches texts and cuts pieces out of separated lists. GetToken walks from separator to
 * separator with FindFrom, which ignores case, while GetTextBefore searches case-sensitively.
 */
#include "support/TextSearch.h"

int FindFrom(CString text, CString what, int from)
{
    if (from < 0 || from >= text.GetLength())
        return -1;
    const int found = text.Mid(from).MakeUpper().Find(what.MakeUpper());
    return found < 0 ? -1 : from + found;
}

bool GetToken(CString text, CString separator, unsigned index, CString* piece, int* start)
{
    *piece = "";
    if (start != nullptr)
        *start = -1;
    if (text.IsEmpty() || separator.IsEmpty())
        return false;

    int pieceStart = 0;
    for (unsigned n = 0; n < index; ++n)
    {
        const int found = FindFrom(text, separator, pieceStart);
        if (found < 0)
            return false;
        // One step on is enough for a one-character separator. In "a;b;" piece 2 starts at 4, the
        // end of the text, where FindFrom gives -1, so the piece is empty.
        pieceStart = found + 1;
    }
    const int found = FindFrom(text, separator, pieceStart);
    const int pieceEnd = found < 0 ? text.GetLength() : found;
    *piece = text.Mid(pieceStart, pieceEnd - pieceStart).Trim();
    // The offset right behind the separator, before blanks are trimmed.
    if (start != nullptr)
        *start = pieceStart;
    return true;
}

CString GetTextBefore(CString text, CString separator)
{
    if (separator.IsEmpty() || separator.GetLength() > text.GetLength())
        return text;
    const int found = text.Find(separator);
    return found < 0 ? text : text.Left(found);
}
