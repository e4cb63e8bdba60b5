#pragma once
// A dialog's layout as data, as a dialog resource holds it: each backend builds its window from
// it. Positions and sizes are in dialog units; the control order is the tab and group order.

#include "framework/WindowTypes.h"

#include <span>
#include <vector>

enum class ControlKind
{
    Static,
    GroupBox,
    Edit,
    PushButton,
    RadioButton,
    ComboBox,
    ProgressBar, // the position from 0 to 100
    HexView,     // bytes as rows of address, hex and text
};

// A rectangle in dialog units (x and y of the top left corner, width and height).
struct DialogRect
{
    int x;
    int y;
    int cx;
    int cy;
};

struct ControlTemplate
{
    int id; // -1 for labels and group boxes that the code never addresses
    ControlKind kind;
    const char* text;
    DialogRect rect;                         // for a drop-down list the height includes the open list
    DWORD style;                             // WS_, BS_, ES_, SS_ and CBS_ bits with their Windows values
    std::span<const char* const> items = {}; // initial items of a combo box, in this order

    bool IsTabStop() const { return (style & WS_TABSTOP) != 0; }
    bool StartsGroup() const { return (style & WS_GROUP) != 0; }
    bool IsDisabled() const { return (style & WS_DISABLED) != 0; }
    bool IsDefaultButton() const
    {
        return kind == ControlKind::PushButton && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    }
    bool IsSorted() const { return kind == ControlKind::ComboBox && (style & CBS_SORT) != 0; }
    bool IsSunken() const { return (style & SS_SUNKEN) != 0 && kind == ControlKind::Static; }
};

struct DialogTemplate
{
    UINT id;
    const char* caption;
    const char* fontName;
    int fontPointSize;
    DialogRect rect;
    DWORD style;   // WS_ and DS_ bits
    DWORD exStyle; // WS_EX_ bits
    std::span<const ControlTemplate> controls;

    // Index of the control with this id in template order; -1 when there is none.
    int IndexOf(int id) const;
    const ControlTemplate* Find(int id) const;
    // The default push button's id; IDOK when the template has none.
    int DefaultButtonId() const;
    // Template indexes of the radio buttons in the same group as the control at index: the
    // group runs from a control that starts a group to the next one that does.
    std::vector<int> RadioGroupOf(int index) const;
};

// An icon resource: the backend finds the image by its name.
struct IconResource
{
    UINT id;
    const char* name;
};

// The program's resources, defined by the program's resource file: null for an unknown id.
const DialogTemplate* FindDialogTemplate(UINT id);
const IconResource* FindIconResource(UINT id);

// Dialog units to pixels, from the dialog font's average character width and height (the
// dialog base units): four horizontal units per character width, eight vertical per height,
// rounded to the nearest pixel.
RECT DialogRectToPixels(const DialogRect& rect, int baseUnitX, int baseUnitY);
