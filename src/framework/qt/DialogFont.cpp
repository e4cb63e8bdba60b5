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

// The Windows dialog fonts and a family that Debian ships with the letter widths the layouts were
// drawn for. Liberation Sans has Arial's widths; at 8 pt and 96 dpi its 52 letters take 333 pixels,
// 6.4 a letter, while the dialog units count 6 (as they do for MS Sans Serif), and the longest
// texts of a layout lose up to 8 pixels. At 15/16 of the size (10 pixels at 96 dpi) they take 303,
// the dialog units stay the same, and every text keeps the room the layout gives it, at 144 dpi too.
constexpr FontMapping FONT_MAPPINGS[] = {
    {"MS Sans Serif", "Liberation Sans", 15},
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
