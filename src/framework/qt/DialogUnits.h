#pragma once
// The dialog base units of a font, as the Windows dialog manager takes them: the average width of
// the font's letters and its height. DialogRectToPixels (framework/DialogTemplate.h) converts
// with them.

#include <QFont>

struct DialogBaseUnits
{
    int x = 0;
    int y = 0;
};

DialogBaseUnits BaseUnitsOf(const QFont& font);
