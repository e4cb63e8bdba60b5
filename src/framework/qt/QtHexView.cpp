/*
 * Shows a chip's bytes as a table of hex cells with a text column, and marks those that differ
 * from a file's. HexModel keeps copies of both byte sequences, converts between addresses and
 * cells, and makes each cell's text when the view asks for it. HexTableView creates the model,
 * fits the columns to its fonts, and selects, reports and copies ranges by address. The chip alone
 * sets the number of rows; the file only decides the marks.
 */
#include "framework/qt/QtHexView.h"

#include "framework/HexRows.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace
{
// Marked bytes stand out by weight as well as by colour, so they read without colour too.
const QColor kDifferenceText(0xB0, 0x00, 0x00);
const QColor kDifferenceBack(0xFF, 0xE0, 0xE0);

QString FromStd(const std::string& text)
{
    return QString::fromStdString(text);
}
} // namespace

void HexModel::SetBytes(std::span<const BYTE> chip, std::span<const BYTE> file)
{
    // The row count may change, so the whole change stands between the two reset calls; views drop
    // their selection and read the model anew. The bytes are copied, so the caller's spans need
    // not last.
    beginResetModel();
    m_Chip.assign(chip.begin(), chip.end());
    m_File.assign(file.begin(), file.end());
    m_Asked.assign(static_cast<std::size_t>(HexRows::RowCount(m_Chip.size())), false);
    m_RowsAsked = 0;
    endResetModel();
}

int HexModel::AddressOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= kTextColumn)
        return -1;
    // With 16 bytes per row, row 2 and column 5 is address 37. If the chip has 40 bytes, column 8
    // of that row would be 40, past the end, and gives -1 like the text column.
    const int address = index.row() * HexRows::kBytesPerRow + index.column();
    return address < static_cast<int>(m_Chip.size()) ? address : -1;
}

QModelIndex HexModel::IndexOf(int address) const
{
    // The reverse of AddressOf. An address outside the table's rows gives an invalid index, which
    // Select checks for.
    return index(address / HexRows::kBytesPerRow, address % HexRows::kBytesPerRow);
}

bool HexModel::Differs(int address) const
{
    const auto at = static_cast<std::size_t>(address);
    // A byte that one side lacks does not count as different, so a shorter or empty file leaves
    // the rest unmarked.
    return at < m_File.size() && at < m_Chip.size() && m_File[at] != m_Chip[at];
}

void HexModel::ResetRowsAsked()
{
    std::fill(m_Asked.begin(), m_Asked.end(), false);
    m_RowsAsked = 0;
}

void HexModel::NoteRowAsked(int row) const
{
    const auto at = static_cast<std::size_t>(row);
    // Counts distinct rows: asking again for another cell or role of the same row adds nothing
    // until the flags are reset.
    if (at < m_Asked.size() && !m_Asked[at])
    {
        m_Asked[at] = true;
        ++m_RowsAsked;
    }
}

int HexModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so Qt expects 0 for any valid parent.
    return parent.isValid() ? 0 : HexRows::RowCount(m_Chip.size());
}

int HexModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kTextColumn + 1;
}

QVariant HexModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Noted before the role is looked at, so a request for a colour or font counts as well as one
    // for text.
    NoteRowAsked(index.row());
    if (index.column() == kTextColumn)
    {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return FromStd(HexRows::RowText(m_Chip, index.row()));
        return {};
    }
    const int address = AddressOf(index);
    // The cells after the last byte of a partly filled row stay blank.
    if (address < 0)
        return {};
    const BYTE byte = m_Chip[static_cast<std::size_t>(address)];
    const bool differs = Differs(address);
    // The file's byte may be read only when the two differ, as Differs has then found the address
    // inside m_File.
    const QString fileByte =
        differs ? FromStd(HexRows::ByteText(m_File[static_cast<std::size_t>(address)])) : "";
    switch (role)
    {
    case Qt::DisplayRole:
        return FromStd(HexRows::ByteText(byte));
    case Qt::AccessibleTextRole:
        return differs ? QStringLiteral("%1, file %2").arg(FromStd(HexRows::ByteText(byte)), fileByte)
                       : FromStd(HexRows::ByteText(byte));
    case Qt::ToolTipRole:
        return differs ? QStringLiteral("Chip %1, file %2").arg(FromStd(HexRows::ByteText(byte)), fileByte)
                       : QVariant();
    case Qt::FontRole:
        // An empty QVariant leaves an unmarked byte with the view's own font; the colours below
        // work the same way.
        return differs ? QVariant(m_MarkedFont) : QVariant();
    case Qt::ForegroundRole:
        return differs ? QVariant(kDifferenceText) : QVariant();
    case Qt::BackgroundRole:
        return differs ? QVariant(kDifferenceBack) : QVariant();
    default:
        return {};
    }
}

QVariant HexModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return FromStd(HexRows::AddressText(section, m_Chip.size()));
    // Columns are numbered in hex, so column 10 is headed "A".
    return section == kTextColumn ? QStringLiteral("Text") : QString::number(section, 16).toUpper();
}

// The model is a child of the view and is deleted with it. The parent must not be null, as its
// font is read below.
HexTableView::HexTableView(QWidget* parent) : QTableView(parent), m_Model(new HexModel(this))
{
    setModel(m_Model);
    // The bytes in a fixed font as large as the dialog's text, so that the rows fit the width
    // the dialog gives the view as its other texts fit theirs.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font set in points reports a pixel size of -1; QFontInfo gives the size really used.
    fixed.setPixelSize(QFontInfo(parent->font()).pixelSize());
    setFont(fixed);
    fixed.setBold(true);
    // The bold font must be set before FitColumnsToFont, which measures both fonts.
    m_Model->SetMarkedFont(fixed);
    // Rows of one height need no measuring: the view finds the rows in sight by arithmetic.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FitColumnsToFont();
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Each hex column as wide as two digits, the text column as the row's characters, as the style
// draws a cell's text (in bold for a marked byte) and with the grid's line; what is left of the
// width goes to the text column.
void HexTableView::FitColumnsToFont()
{
    QHeaderView& columns = *horizontalHeader();
    columns.setSectionResizeMode(QHeaderView::Fixed);
    // The style's minimum could be wider than two digits and would stretch the hex columns.
    columns.setMinimumSectionSize(1);
    columns.setDefaultSectionSize(CellWidth(QStringLiteral("00")));
    columns.resizeSection(HexModel::kTextColumn, CellWidth(QString(HexRows::kBytesPerRow, 'W')));
    // Works on the text column because it is the last one: columnCount is kTextColumn + 1.
    columns.setStretchLastSection(true);
}

int HexTableView::CellWidth(const QString& text) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Without this flag the style leaves the text out of the size.
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = text;
    int width = 0;
    for (const QFont& font : {this->font(), m_Model->MarkedFont()})
    {
        option.font = font;
        option.fontMetrics = QFontMetrics(font);
        // The wider font decides: 20 in regular and 22 in bold with a grid line make 23, so a byte
        // that becomes marked still fits.
        width =
            std::max(width, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, {}, this).width());
    }
    return width + (showGrid() ? 1 : 0);
}

void HexTableView::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    // A byte selected before the view had its size is brought to the middle now that it has.
    if (currentIndex().isValid())
        scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
}

void HexTableView::Select(int address)
{
    const QModelIndex index = m_Model->IndexOf(address);
    if (!index.isValid())
        return;
    // The current index is set as well as the selection, because showEvent scrolls to it if the
    // view had no size yet.
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
}

bool HexTableView::Selection(int& first, int& count) const
{
    int low = -1;
    int high = -1;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
    {
        const int address = m_Model->AddressOf(index);
        if (address < 0)
            continue;
        // The result is the whole span from lowest to highest address, not just the selected
        // cells. With 16 bytes per row, columns 2 and 3 of rows 1 and 2 are 18, 19, 34 and 35,
        // which gives first 18 and count 18.
        low = low < 0 ? address : std::min(low, address);
        high = std::max(high, address);
    }
    // With no byte among the selected cells, first and count are left as they were.
    if (low < 0)
        return false;
    first = low;
    count = high - low + 1;
    return true;
}

void HexTableView::keyPressEvent(QKeyEvent* event)
{
    int first = 0;
    int count = 0;
    if (event->matches(QKeySequence::Copy) && Selection(first, count))
    {
        const auto bytes =
            m_Model->Chip().subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
        QApplication::clipboard()->setText(QString::fromStdString(HexRows::HexText(bytes)));
        return;
    }
    QTableView::keyPressEvent(event);
}
