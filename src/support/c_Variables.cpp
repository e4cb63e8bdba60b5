/*
 * Keeps a fixed table of rows, each tying a string or BOOL to an ini section and key, and walks it
 * in registration order to load or save. Rows point to the variables, so saving takes the values
 * they hold at that moment, and a row's c_Ini object must live as long as the table is used.
 */
#include "support/c_Variables.h"

#include "support/c_Ini.h"
#include "system/c_System.h"

void c_Variables::RegisterString(c_Ini* ini, CString section, CString key, CString defaultText,
                                 CString* target)
{
    m_Rows[m_Count] = VariableEntry{target, nullptr, defaultText, FALSE, section, key, ini};
    Increment();
}

void c_Variables::RegisterBool(c_Ini* ini, CString section, CString key, BOOL defaultSwitch, BOOL* target)
{
    m_Rows[m_Count] = VariableEntry{nullptr, target, "", defaultSwitch, section, key, ini};
    Increment();
}

void c_Variables::Increment()
{
    // The row at m_Count is already written here, which stays in bounds: the 101st registration
    // fills row 100, sets the overflow flag and leaves m_Count at 100.
    if (m_Count < MAX_VARIABLES)
    {
        ++m_Count;
        return;
    }
    if (!m_Overflow)
        g_System.Trace("Structure Overflow", "c_Variables::Increment", TRACE_PROGRAMMERS_ERROR, CLASS_INI);
    m_Overflow = true;
}

bool c_Variables::LoadAll()
{
    if (m_Overflow)
        return false;
    for (unsigned n = 0; n < m_Count; ++n)
    {
        const VariableEntry& row = m_Rows[n];
        CString text;
        BOOL switchValue = row.defaultSwitch;
        // A key that is present but holds another word, such as "1", gives FALSE, not the default.
        if (row.ini != nullptr && row.ini->ReadIniData(row.section, row.key, &text))
            switchValue = text.CompareNoCase("TRUE") == 0 ? TRUE : FALSE;
        else
            text = row.defaultText;
        if (row.textTarget != nullptr)
            *row.textTarget = text;
        if (row.switchTarget != nullptr)
            *row.switchTarget = switchValue;
    }
    return true;
}

CString c_Variables::ValueText(const VariableEntry& row)
{
    if (row.textTarget != nullptr)
        return *row.textTarget;
    return row.switchTarget != nullptr && *row.switchTarget != FALSE ? "TRUE" : "FALSE";
}

bool c_Variables::SaveAll()
{
    if (m_Overflow)
        return false;
    bool allWritten = true;
    for (unsigned n = 0; n < m_Count; ++n)
    {
        const VariableEntry& row = m_Rows[n];
        // A row without an ini counts as a failed write.
        if (row.ini == nullptr || !row.ini->WriteIniData(row.section, row.key, ValueText(row)))
            allWritten = false;
    }
    return allWritten;
}

bool c_Variables::CanSaveAll() const
{
    for (unsigned n = 0; n < m_Count; ++n)
    {
        const VariableEntry& row = m_Rows[n];
        if (row.ini != nullptr && !c_Ini::CanHold(row.section, row.key, ValueText(row)))
            return false;
    }
    return true;
}
