#pragma once
// Replacing a file whole, the one way that every save of an image and every rewrite of the
// settings takes. The new content goes into an unfinished file beside the file it replaces
// (UnfinishedFile.h) and takes the old file's place in one step, once it is complete and on the
// disk; until then, and whenever that fails, the old file stays as it was. A link stays a link:
// the file at its end is replaced, in that file's folder.

#include "framework/CString.h"
#include "platform/Win32Types.h"

#include <span>

// The file that writing to path replaces: path's final target when path is a symbolic link, else
// path itself. "" when the links cannot be followed.
CString GetReplacedFile(const CString& path);

// True when path leads to one of files, by its name (which need not exist yet) or as the same
// file under another name (a link, a second hard link).
bool LeadsToAnyOf(const CString& path, std::span<const CString> files);

// ERROR_SUCCESS when a new file may take the place that path leads to; else why not, and nothing
// is changed: ERROR_CANT_RESOLVE_FILENAME for links that loop, ERROR_FILE_NOT_FOUND for a link
// that leads nowhere (it is not followed to make a file), ERROR_PATH_NOT_FOUND for a folder that
// is missing, ERROR_ACCESS_DENIED for a folder, for anything but a regular file (a device, a
// FIFO, a socket: a file in its place would not be what it was), for a read-only file, for a file
// that this user may not write (whoever may write its folder), for a folder that cannot take the
// new file, and for one of kept, whatever name leads to it.
DWORD GetReplacementRefusal(const CString& path, std::span<const CString> kept = {});

class FileReplacement
{
public:
    FileReplacement() = default;
    ~FileReplacement() { Discard(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    enum class Start
    {
        Begun,      // Handle() takes the new content
        Refused,    // the target may not be replaced; the last error says why, as above
        NotCreated, // the unfinished file cannot be made; the file layer has reported why
    };
    // Removes the abandoned unfinished files beside the file that path leads to and makes this
    // one's, named with suffix. The folder's own refusal is the unfinished file's creation.
    Start Begin(const CString& path, const char* suffix);

    HANDLE Handle() const { return m_File; }
    // The file that Commit replaces.
    const CString& Target() const { return m_Target; }

    // Writes the content through to the disk, closes it and puts it in the target's place. false
    // with the last error telling why (the unfinished file is gone, the target as it was).
    bool Commit();
    // Closes and removes the unfinished file; nothing when none is pending.
    void Discard();

private:
    bool Replace();

    CString m_Target;
    CString m_Unfinished;
    HANDLE m_File = nullptr;
};
