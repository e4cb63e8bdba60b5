#include "framework/win32/InMemoryTemplate.h"

#include "framework/win32/WideText.h"

#include <string>

namespace
{
// The predefined window classes' atoms.
constexpr WORD BUTTON_CLASS = 0x0080;
constexpr WORD EDIT_CLASS = 0x0081;
constexpr WORD STATIC_CLASS = 0x0082;
constexpr WORD LISTBOX_CLASS = 0x0083;
constexpr WORD COMBOBOX_CLASS = 0x0085;

WORD ClassOf(ControlKind kind)
{
    switch (kind)
    {
    case ControlKind::Static:
        return STATIC_CLASS;
    case ControlKind::Edit:
        return EDIT_CLASS;
    case ControlKind::ComboBox:
        return COMBOBOX_CLASS;
    case ControlKind::HexView:
        return LISTBOX_CLASS;
    case ControlKind::GroupBox:
    case ControlKind::PushButton:
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
    case ControlKind::ProgressBar: // named by its class name instead
        return BUTTON_CLASS;
    }
    return STATIC_CLASS;
}

// The hex view's rows are drawn by the backend and asked for only when in sight; Shift and Ctrl
// extend the selection over rows.
constexpr DWORD HEX_VIEW_STYLE = LBS_OWNERDRAWFIXED | LBS_NODATA | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY |
                                 LBS_EXTENDEDSEL | WS_VSCROLL | WS_HSCROLL;

DWORD StyleOf(const ControlTemplate& control)
{
    return control.style | WS_CHILD | (control.kind == ControlKind::HexView ? HEX_VIEW_STYLE : 0);
}

class TemplateWriter
{
public:
    void Word(WORD value) { m_Words.push_back(value); }
    void Dword(DWORD value)
    {
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    // A UTF-8 text as the NUL-ended UTF-16 string of the template.
    void Text(const char* text)
    {
        for (wchar_t c : WideText(text))
            Word(static_cast<WORD>(c));
        Word(0);
    }
    void AlignToDword()
    {
        if (m_Words.size() % 2 != 0)
            Word(0);
    }
    std::vector<WORD> Take() { return std::move(m_Words); }

private:
    std::vector<WORD> m_Words;
};
} // namespace

std::vector<WORD> BuildInMemoryTemplate(const DialogTemplate& layout)
{
    TemplateWriter writer;
    writer.Dword((layout.style & ~WS_VISIBLE) | DS_SETFONT);
    writer.Dword(layout.exStyle);
    writer.Word(static_cast<WORD>(layout.controls.size()));
    writer.Word(static_cast<WORD>(layout.rect.x));
    writer.Word(static_cast<WORD>(layout.rect.y));
    writer.Word(static_cast<WORD>(layout.rect.cx));
    writer.Word(static_cast<WORD>(layout.rect.cy));
    writer.Word(0); // no menu
    writer.Word(0); // the dialog class
    writer.Text(layout.caption);
    writer.Word(static_cast<WORD>(layout.fontPointSize));
    writer.Text(layout.fontName);
    for (const ControlTemplate& control : layout.controls)
    {
        writer.AlignToDword();
        writer.Dword(StyleOf(control));
        writer.Dword(0);
        writer.Word(static_cast<WORD>(control.rect.x));
        writer.Word(static_cast<WORD>(control.rect.y));
        writer.Word(static_cast<WORD>(control.rect.cx));
        writer.Word(static_cast<WORD>(control.rect.cy));
        writer.Word(static_cast<WORD>(control.id));
        if (control.kind == ControlKind::ProgressBar)
            writer.Text("msctls_progress32");
        else
        {
            writer.Word(0xFFFF);
            writer.Word(ClassOf(control.kind));
        }
        // A progress bar's and a hex view's text is their name for assistive technology only.
        writer.Text(control.text != nullptr ? control.text : "");
        writer.Word(0); // no creation data
    }
    return writer.Take();
}
