#include "framework/qt/DialogUnits.h"

#include <QFontMetrics>

namespace
{
// The average width is that of the 52 letters, rounded, as GetTextExtentPoint32 is used for it.
constexpr const char* averagingLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
} // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int lettersWidth = metrics.horizontalAdvance(QString::fromLatin1(averagingLetters));
    return {(lettersWidth / 26 + 1) / 2, metrics.height()};
}
