#pragma once
// The common dialog that asks for a file, as the framework's file dialog runs it on Windows.

#include "framework/WindowBackend.h"

#include <windows.h>

// Runs GetOpenFileName or GetSaveFileName modally over owner; true with the chosen path.
bool RunFileDialog(HWND owner, const FileDialogRequest& request, std::string& chosen);
