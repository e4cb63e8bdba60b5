#pragma once
// Message maps: a class lists the messages and control notifications it handles, and the
// framework calls the handler of the most derived class that lists one.
//
//     class CMyDlg : public CDialog { ... afx_msg void OnPaint(); DECLARE_MESSAGE_MAP() };
//     BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//         ON_WM_PAINT()
//         ON_BN_CLICKED(IDC_START, OnStart)
//     END_MESSAGE_MAP()

#include "framework/WindowTypes.h"

#define afx_msg

class CCmdTarget;

struct AFX_MSGMAP_ENTRY
{
    UINT message; // WM_COMMAND, WM_PAINT, WM_DESTROY; 0 ends the table
    UINT code;    // notification code of WM_COMMAND
    int id;       // control id of WM_COMMAND
    void (*handler)(CCmdTarget* target);
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*baseMap)(); // null for the root
    const AFX_MSGMAP_ENTRY* entries;
};

class CCmdTarget
{
public:
    virtual ~CCmdTarget() = default;

    // Calls the handler for the message (and for WM_COMMAND the code and control id); false
    // when no class in the chain handles it.
    bool Dispatch(UINT message, UINT code = 0, int id = 0);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const AFX_MSGMAP* GetThisMessageMap();                                                            \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                                        \
    {                                                                                                        \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                          \
    {                                                                                                        \
        using ThisClass = theClass;                                                                          \
        using TheBaseClass = baseClass;                                                                      \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                                                    \
    {                                                                                                        \
        0, 0, 0, nullptr                                                                                     \
    }                                                                                                        \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries};                               \
    return &map;                                                                                             \
    }

#define AFX_MSG_ENTRY(message, code, id, memberFunction)                                                     \
    {message, code, id, [](CCmdTarget* target) { static_cast<ThisClass*>(target)->memberFunction(); }},

#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, 0, 0, OnPaint)
#define ON_WM_DESTROY() AFX_MSG_ENTRY(WM_DESTROY, 0, 0, OnDestroy)
#define ON_COMMAND(id, memberFunction) AFX_MSG_ENTRY(WM_COMMAND, BN_CLICKED, id, memberFunction)
#define ON_BN_CLICKED(id, memberFunction) AFX_MSG_ENTRY(WM_COMMAND, BN_CLICKED, id, memberFunction)
#define ON_CBN_SELCHANGE(id, memberFunction) AFX_MSG_ENTRY(WM_COMMAND, CBN_SELCHANGE, id, memberFunction)
#define ON_EN_CHANGE(id, memberFunction) AFX_MSG_ENTRY(WM_COMMAND, EN_CHANGE, id, memberFunction)
#define ON_STN_DBLCLK(id, memberFunction) AFX_MSG_ENTRY(WM_COMMAND, STN_DBLCLK, id, memberFunction)
