#pragma once
// Layer framework/: the application framework (CString, CFile, the application object, dialogs,
// controls, message boxes) on the platform's public headers and a window backend interface; the
// backends are headless/ and qt/. The system code sees these headers only, never a backend.
//
// Everything of the application framework that the system code uses.

#include "framework/CButton.h"
#include "framework/CComboBox.h"
#include "framework/CDataExchange.h"
#include "framework/CDialog.h"
#include "framework/CEdit.h"
#include "framework/CFile.h"
#include "framework/CFileDialog.h"
#include "framework/CPaintDC.h"
#include "framework/CRect.h"
#include "framework/CStatic.h"
#include "framework/CString.h"
#include "framework/CWinApp.h"
#include "framework/CWnd.h"
#include "framework/MessageMap.h"
#include "framework/WindowFunctions.h"
