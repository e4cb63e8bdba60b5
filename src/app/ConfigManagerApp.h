#pragma once
// The application object: runs the main dialog and ends the program when it closes.

#include "framework/CWinApp.h"

class CConfigManagerApp : public CWinApp
{
public:
    BOOL InitInstance() override;
};

extern CConfigManagerApp theApp;
