// The program's global objects live in this one file, so that they are built in this order and
// destroyed in reverse: the system object first, everything that needs it after it.
#include "app/ConfigManagerApp.h"
#include "burner/c_Parser.h"
#include "port/c_Port.h"
#include "support/c_Ini.h"
#include "system/c_System.h"

CConfigManagerApp theApp;
c_System g_System;
c_Port g_Port(CLASS_PORT);
c_Parser g_Parser;
c_Ini g_Ini;
