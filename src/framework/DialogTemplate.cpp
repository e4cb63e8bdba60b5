/*
 * Answers questions about a dialog's layout and turns its units into pixels. The lookups scan the
 * controls in template order and the first match wins, so that order carries meaning. Find goes
 * through IndexOf and hands out a pointer into the template's own array, valid as long as that
 * array is.
 */
#include "framework/DialogTemplate.h"

#include "framework/WindowFunctions.h"

int DialogTemplate::IndexOf(int id) const
{
    for (size_t index = 0; index < controls.size(); ++index)
    {
        if (controls[index].id == id)
            return static_cast<int>(index);
    }
    return -1;
}

const ControlTemplate* DialogTemplate::Find(int id) const
{
    const int index = IndexOf(id);
    return index < 0 ? nullptr : &controls[static_cast<size_t>(index)];
}

int DialogTemplate::DefaultButtonId() const
{
    for (const ControlTemplate& control : controls)
    {
        if (control.IsDefaultButton())
            return control.id;
    }
    return IDOK;
}

// Walks back from index to the control that starts the group, or to control 0, then forward to the
// next start. The index must lie inside the template; the -1 of IndexOf is not caught here.
std::vector<int> DialogTemplate::RadioGroupOf(int index) const
{
    const int count = static_cast<int>(controls.size());
    int first = index;
    while (first > 0 && !controls[static_cast<size_t>(first)].StartsGroup())
        --first;
    std::vector<int> group;
    for (int member = first; member < count; ++member)
    {
        const ControlTemplate& control = controls[static_cast<size_t>(member)];
        // The first member may carry the group flag itself, so only a later one ends the group.
        if (member > first && control.StartsGroup())
            break;
        if (control.kind == ControlKind::RadioButton)
            group.push_back(member);
    }
    return group;
}

RECT DialogRectToPixels(const DialogRect& rect, int baseUnitX, int baseUnitY)
{
    // Rounded to the nearest pixel, as the dialog manager's MulDiv does.
    const auto scale = [](int units, int base, int per)
    { return static_cast<LONG>((2 * units * base + per) / (2 * per)); };
    const auto horizontal = [=](int units) { return scale(units, baseUnitX, 4); };
    const auto vertical = [=](int units) { return scale(units, baseUnitY, 8); };
    // Edges are scaled, not widths, so neighbours that touch in dialog units touch in pixels. With
    // baseUnitX 6, x 1 and cx 1 give edges 2 and 3, though a width of 1 alone would round to 2.
    return RECT{horizontal(rect.x), vertical(rect.y), horizontal(rect.x + rect.cx),
                vertical(rect.y + rect.cy)};
}
