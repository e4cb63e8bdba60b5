/*
 * Attaches the layout's names to a dialog's controls as accessibility annotations, and takes them
 * off again. Both public functions share one loop, which creates the annotation service, finds the
 * window of each named control by its id and hands both to a small action: one sets the name
 * property, the other clears it. Where the service cannot be created, both calls do nothing.
 */
#include "framework/win32/AccessibleNames.h"

#include "framework/win32/User32.h"
#include "framework/win32/WideText.h"

#include <initguid.h>

#include <oleacc.h>

namespace
{
// The annotation service, released at the end of the scope; null where it cannot be had.
class PropertyServices
{
public:
    PropertyServices()
    {
        // Fails, for one, where COM is not initialised for the thread; the pointer is then null,
        // and the destructor releases nothing.
        if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IAccPropServices, reinterpret_cast<void**>(&m_Services))))
            m_Services = nullptr;
    }
    ~PropertyServices()
    {
        if (m_Services != nullptr)
            m_Services->Release();
    }
    // The destructor releases the pointer once; a copy would release it a second time.
    PropertyServices(const PropertyServices&) = delete;
    PropertyServices& operator=(const PropertyServices&) = delete;

    IAccPropServices* operator->() const { return m_Services; }
    explicit operator bool() const { return m_Services != nullptr; }

private:
    IAccPropServices* m_Services = nullptr;
};

template <typename Act> void ForEachNamedControl(HWND dialog, const DialogTemplate& layout, Act act)
{
    const PropertyServices services;
    if (!services)
        return;
    for (const ControlTemplate& control : layout.controls)
    {
        // A control without a name is skipped, and so is an id that has no window in the dialog.
        const HWND window = control.name != nullptr ? User32GetDlgItem(dialog, control.id) : nullptr;
        if (window != nullptr)
            act(services, window, control);
    }
}
} // namespace

void NameControls(HWND dialog, const DialogTemplate& layout)
{
    ForEachNamedControl(dialog, layout,
                        [](const PropertyServices& services, HWND window, const ControlTemplate& control)
                        {
                            const std::wstring name = WideText(control.name);
                            services->SetHwndPropStr(window, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME,
                                                     name.c_str());
                        });
}

void ForgetControlNames(HWND dialog, const DialogTemplate& layout)
{
    ForEachNamedControl(dialog, layout,
                        [](const PropertyServices& services, HWND window, const ControlTemplate&)
                        {
                            // The object and child ids must match those that NameControls used, or
                            // the name would stay.
                            MSAAPROPID name = PROPID_ACC_NAME;
                            services->ClearHwndProps(window, OBJID_CLIENT, CHILDID_SELF, &name, 1);
                        });
}
