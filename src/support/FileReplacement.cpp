#include "support/FileReplacement.h"

#include "platform/Win32.h"
#include "support/FileIdentity.h"
#include "support/Paths.h"
#include "support/UnfinishedFile.h"
#include "system/c_System.h"

namespace
{
constexpr DWORD LINK_PATH_SIZE = 4096;

// What the file that path leads to (target) decides. A missing file is no refusal: where the
// folder cannot take one, making the unfinished file says so.
DWORD TargetRefusal(const CString& path, const CString& target)
{
    if (target.IsEmpty())
        return ERROR_CANT_RESOLVE_FILENAME;
    if (GetFileNamePart(target).IsEmpty())
        return ERROR_ACCESS_DENIED;
    const DWORD attributes = GetFileAttributesA(target);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return target == path ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY)) != 0)
        return ERROR_ACCESS_DENIED;
    // The replacement is a rename in the folder, which the file's own rights would not stop.
    return HasWriteAccessA(target) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The unfinished file is made in the target's folder and renamed there.
DWORD FolderRefusal(const CString& target)
{
    const CString folder = GetFolderPart(target);
    if (HasWriteAccessA(folder.IsEmpty() ? CString(".") : folder))
        return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND
                                                                          : ERROR_ACCESS_DENIED;
}
} // namespace

CString GetReplacedFile(const CString& path)
{
    char target[LINK_PATH_SIZE] = "";
    if (GetLinkTargetPathA(path, target, sizeof target) == 0)
        return "";
    return target;
}

bool LeadsToAnyOf(const CString& path, std::span<const CString> files)
{
    const CString target = GetReplacedFile(path);
    for (const CString& file : files)
    {
        if (target == file || IsSameFile(path, file))
            return true;
    }
    return false;
}

DWORD GetReplacementRefusal(const CString& path, std::span<const CString> kept)
{
    const CString target = GetReplacedFile(path);
    DWORD refusal = TargetRefusal(path, target);
    if (refusal == ERROR_SUCCESS)
        refusal = FolderRefusal(target);
    if (refusal == ERROR_SUCCESS && LeadsToAnyOf(path, kept))
        refusal = ERROR_ACCESS_DENIED;
    return refusal;
}

FileReplacement::Start FileReplacement::Begin(const CString& path, const char* suffix)
{
    Discard();
    const CString target = GetReplacedFile(path);
    const DWORD refusal = TargetRefusal(path, target);
    if (refusal != ERROR_SUCCESS)
    {
        SetLastError(refusal);
        return Start::Refused;
    }
    RemoveAbandonedFiles(target, suffix);
    m_File = CreateUnfinishedFile(target, suffix, m_Unfinished);
    if (m_File == nullptr)
    {
        m_Unfinished.Empty();
        return Start::NotCreated;
    }
    m_Target = target;
    return Start::Begun;
}

bool FileReplacement::Commit()
{
    // A new file whose bytes may not all be on the disk must not take the old one's place.
    const bool flushed = FlushFileBuffers(m_File) != FALSE;
    DWORD error = GetLastError();
    g_System.CloseFile(&m_File);
    const bool replaced = flushed && Replace();
    if (!replaced)
    {
        if (flushed)
            error = GetLastError();
        DeleteFileA(m_Unfinished);
    }
    m_Unfinished.Empty();
    m_Target.Empty();
    SetLastError(replaced ? ERROR_SUCCESS : error);
    return replaced;
}

bool FileReplacement::Replace()
{
    // The target's rules hold when it is replaced, not only when the new content began.
    const DWORD refusal = TargetRefusal(m_Target, m_Target);
    if (refusal != ERROR_SUCCESS)
    {
        SetLastError(refusal);
        return false;
    }
    // An existing file keeps its permissions and owner.
    if (g_System.FileExists(m_Target))
        return ReplaceFileA(m_Target, m_Unfinished, nullptr, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr) !=
               FALSE;
    // A plain rename: a rename that refuses to replace fails on some network file systems.
    return MoveFileExA(m_Unfinished, m_Target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

void FileReplacement::Discard()
{
    if (m_Unfinished.IsEmpty())
        return;
    g_System.CloseFile(&m_File);
    DeleteFileA(m_Unfinished);
    m_Unfinished.Empty();
    m_Target.Empty();
}
