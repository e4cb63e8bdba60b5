// eprom-burner.exe: the main dialog in a window, on the native backend.

#include "framework/CWinApp.h"
#include "framework/win32/Win32Backend.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    Win32Backend backend;
    SetActiveBackend(&backend);
    const int status = AfxWinMain();
    SetActiveBackend(nullptr);
    return status;
}
