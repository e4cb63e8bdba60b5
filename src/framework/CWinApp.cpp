/*
 * Keeps the current application object where AfxGetApp finds it, and runs it. The constructor
 * registers the object, AfxWinMain supplies a missing name before InitInstance, and the destructor
 * withdraws the registration.
 */
#include "framework/CWinApp.h"

#include "framework/DialogTemplate.h"
#include "framework/WindowBackend.h"
#include "platform/Extensions.h"
#include "platform/SystemInfo.h"

#include <atomic>

namespace
{
std::atomic<CWinApp*> application{nullptr};

std::string ProgramFileName()
{
    char path[400] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string full(path);
    // Without a separator npos + 1 wraps to 0, so the whole text is kept.
    return full.substr(full.find_last_of(PATH_SEPARATOR) + 1);
}
} // namespace

CWinApp::CWinApp(const char* appName) : m_AppName(appName != nullptr ? appName : "")
{
    m_pszAppName = m_AppName.c_str();
    application.store(this);
}

CWinApp::~CWinApp()
{
    CWinApp* self = this;
    // Clears the pointer only while it still names this object, so one registered later stays.
    application.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance()
{
    return FALSE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

HICON CWinApp::LoadIcon(UINT id) const
{
    const IconResource* icon = FindIconResource(id);
    return icon != nullptr ? ActiveBackend().LoadIcon(*icon) : nullptr;
}

CWinApp* AfxGetApp()
{
    return application.load();
}

int AfxWinMain()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;
    if (app->m_AppName.empty())
    {
        app->m_AppName = ProgramFileName();
        // The assignment may move the string's characters, so the public pointer is taken anew.
        app->m_pszAppName = app->m_AppName.c_str();
    }
    app->InitInstance();
    return app->ExitInstance();
}
