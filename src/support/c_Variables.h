#pragma once
// Binds an owner's variables to ini keys, so that all of them load and save with one call each.

#include "framework/CString.h"
#include "platform/Win32Types.h"

class c_Ini;

class c_Variables
{
public:
    static constexpr unsigned MAX_VARIABLES = 100;

    c_Variables() = default;
    virtual ~c_Variables() = default;
    c_Variables(const c_Variables&) = delete;
    c_Variables& operator=(const c_Variables&) = delete;

    // The targets belong to the owner, who must outlive this table.
    void RegisterString(c_Ini* ini, CString section, CString key, CString defaultText, CString* target);
    // Stored as "TRUE" or "FALSE"; loads as TRUE only for the word TRUE in any case.
    void RegisterBool(c_Ini* ini, CString section, CString key, BOOL defaultSwitch, BOOL* target);

    // Fills every target from its key or its default; false only after an overflow.
    bool LoadAll();
    // Writes every variable (all of them, even after a failed one); true when every write succeeded.
    bool SaveAll();
    // True when the ini file can take every variable's present value, so that SaveAll drops none.
    bool CanSaveAll() const;

private:
    struct VariableEntry
    {
        CString* textTarget = nullptr;
        BOOL* switchTarget = nullptr;
        CString defaultText;
        BOOL defaultSwitch = FALSE;
        CString section;
        CString key;
        c_Ini* ini = nullptr;
    };

    void Increment();
    static CString ValueText(const VariableEntry& row);

    // The last row is a spare that absorbs registrations beyond the limit.
    VariableEntry m_Rows[MAX_VARIABLES + 1];
    unsigned m_Count = 0;
    bool m_Overflow = false;
};
