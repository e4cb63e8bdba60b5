/*
 * Adapts a member function to the c_CallbackBase interface, so that code holding only base
 * pointers can call it. Set must come before Execute; until then Execute traces a programmer's
 * error and returns false. The receiver is not owned and must outlive the calls.
 */
#pragma once
// Binds an object, one of its member functions and a name; calling it leaves a trace entry unless blind.

#include "system/c_System.h"

#include <cstring>

template <class Receiver> class c_Callback final : public c_CallbackBase
{
public:
    using Function = bool (Receiver::*)(int value, INT_PTR data);

    c_Callback() = default;
    c_Callback(const c_Callback&) = delete;
    c_Callback& operator=(const c_Callback&) = delete;

    void Set(Receiver* object, Function function, const char* name, int traceClass)
    {
        m_Object = object;
        m_Function = function;
        // A trace class out of range gives an empty prefix, so the name then starts with "::".
        // m_Name keeps at most 49 characters of it.
        m_FullName = g_System.GetTraceClassName(traceClass) + "::" + name;
        std::strncpy(m_Name, m_FullName, sizeof m_Name - 1);
        m_Name[sizeof m_Name - 1] = '\0';
        m_IsSet = true;
        m_Blind = std::strcmp(name, "Blind") == 0;
    }

    bool Execute(int value, INT_PTR data) override
    {
        if (m_Function == nullptr)
        {
            g_System.Trace(m_Name, "Execute", TRACE_PROGRAMMERS_ERROR, CLASS_CALLBACK);
            return false;
        }
        if (!m_Blind)
            g_System.Trace(m_Name, "Execute", TRACE_OUTPUT, CLASS_CALLBACK);
        return (m_Object->*m_Function)(value, data);
    }

    DWORD GetName(char* out) override
    {
        // Set cuts the name to its slot, so this copies at most 50 characters with the NUL, the
        // room GetName asks for in out.
        const size_t length = std::strlen(m_Name) + 1;
        std::memcpy(out, m_Name, length);
        return static_cast<DWORD>(length);
    }

    bool IsSet() override { return m_IsSet; }

private:
    Receiver* m_Object = nullptr;
    Function m_Function = nullptr;
    CString m_FullName;
    char m_Name[c_System::NAME_SLOT_SIZE] = {};
    bool m_IsSet = false;
    bool m_Blind = false;
};
