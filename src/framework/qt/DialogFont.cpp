#include "framework/qt/DialogFont.h"

#include "framework/DialogTemplate.h"

#include <QFontDatabase>

#include <cstring>

namespace
{
struct FontMapping
{
    const char* windowsFamily;
    const char* debianFamily; // in the package fonts-liberation2
    int sixteenths;           // of the Windows font's size
};

// The Windows dialog fonts and the family with the same letter widths that Debian ships. Liberation
// Sans has Arial's widths, which at the same size are about a sixteenth wider than those of MS Sans
// Serif: at 8 pt and 96 dpi its 52 letters take 333 pixels, 6.4 a letter, where the dialog units
// are computed with 6 and the layout was drawn for letters of that width. At 15/16 of the size its
// letters are as wide as the layout's (303 pixels, the same dialog units), at any dpi.
constexpr FontMapping FONT_MAPPINGS[] = {
    {"MS Sans Serif", "Liberation Sans", 15},
    {"Microsoft Sans Serif", "Liberation Sans", 16},
    {"MS Shell Dlg", "Liberation Sans", 15},
    {"Arial", "Liberation Sans", 16},
};

const FontMapping* MappingFor(const char* windowsFamily)
{
    if (windowsFamily == nullptr || QFontDatabase::hasFamily(QString::fromUtf8(windowsFamily)))
        return nullptr;
    for (const FontMapping& mapping : FONT_MAPPINGS)
    {
        if (std::strcmp(windowsFamily, mapping.windowsFamily) == 0 &&
            QFontDatabase::hasFamily(QString::fromUtf8(mapping.debianFamily)))
            return &mapping;
    }
    return nullptr;
}
} // namespace

QFont DialogFont(const DialogTemplate& layout)
{
    const double pointSize = layout.fontPointSize > 0 ? layout.fontPointSize : 8;
    const FontMapping* mapping = MappingFor(layout.fontName);
    QFont font(QString::fromUtf8(mapping != nullptr ? mapping->debianFamily
                                                    : (layout.fontName != nullptr ? layout.fontName : "")));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(mapping != nullptr ? pointSize * mapping->sixteenths / 16 : pointSize);
    return font;
}
