#pragma once
// The hex view on Qt: a table model that answers for the rows the view asks for, and so only for
// the rows in sight, and the table that shows it. Columns 0 to 15 are the row's bytes, column 16
// the same bytes as text; the rows' headers are their addresses.

#include "framework/WindowTypes.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QTableView>

#include <span>
#include <vector>

class HexModel : public QAbstractTableModel
{
public:
    static constexpr int kTextColumn = 16;

    explicit HexModel(QObject* parent) : QAbstractTableModel(parent) {}

    void SetBytes(std::span<const BYTE> chip, std::span<const BYTE> file);
    void SetMarkedFont(const QFont& font) { m_MarkedFont = font; }
    const QFont& MarkedFont() const { return m_MarkedFont; }
    std::span<const BYTE> Chip() const { return m_Chip; }
    // The byte's address of a hex cell; -1 for the text column or outside the chip.
    int AddressOf(const QModelIndex& index) const;
    QModelIndex IndexOf(int address) const;
    bool Differs(int address) const;

    // The rows whose cells were asked for since the last reset, for measuring what is drawn.
    int RowsAsked() const { return m_RowsAsked; }
    void ResetRowsAsked();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void NoteRowAsked(int row) const;

    std::vector<BYTE> m_Chip;
    std::vector<BYTE> m_File;
    QFont m_MarkedFont;
    mutable std::vector<bool> m_Asked;
    mutable int m_RowsAsked = 0;
};

class HexTableView : public QTableView
{
public:
    explicit HexTableView(QWidget* parent);

    HexModel& Model() const { return *m_Model; }
    void Select(int address);
    // The first selected byte and the count up to the last one; false when none is selected.
    bool Selection(int& first, int& count) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FitColumnsToFont();
    // The width of a cell that shows the text in full.
    int CellWidth(const QString& text) const;

    HexModel* m_Model;
};
