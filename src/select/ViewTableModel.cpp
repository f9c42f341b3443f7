/*
 * Serves a bound view's record set to a grid in blocks of kBlockRows rows, read on demand through
 * readShownRows and kept in a QCache of up to kCachedBlocks blocks. The row count follows the
 * set's rows shown: catchUp appends rows the reading brought, and a change of the set's shown
 * generation resets the model through reload. Once attached, followRecordset and followGrid carry
 * the current row between set and grid, with m_syncing set during each so that the echo of one
 * does not drive the other back.
 */
#include "select/ViewTableModel.h"

#include "engine/EngineError.h"
#include "engine/Recordset.h"
#include "storage/BoundView.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <algorithm>

ViewTableModel::ViewTableModel(BoundView *view, QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_view(view), m_columns(std::move(columns)), m_cache(kCachedBlocks)
{
    connect(view, &BoundView::recordsetReplaced, this, &ViewTableModel::reload);
    connect(view, &BoundView::Reposition, this, [this] {
        // The grid's own moves come back here too, while it syncs.
        if (!m_syncing)
            emit recordsetMoved();
        // The grid follows every Reposition, its own echo included; followRecordset returns at
        // once while m_syncing is set.
        followRecordset();
    });
    // Rows placed anew by the reading alone stay where the clerk sees them.
    connect(view, &BoundView::rowsArrived, this, [this] {
        // Rows placed anew keep the current row at the same height in the grid; rowsPlaced then
        // lets ListGrid land its waiting moves on the rows now shown.
        catchUp(true);
        emit rowsPlaced();
    });
    reload();
}

ViewTableModel::~ViewTableModel() = default;

int ViewTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows);
}

int ViewTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ViewTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // Example: row 300 is read from block 2, position 44 in it; a block read short near the end
    // leaves the later positions empty.
    const Block *rows = block(index.row() / kBlockRows);
    if (!rows)
        return {};
    const size_t inBlock = size_t(index.row() % kBlockRows);
    if (inBlock >= rows->size())
        return {};
    const QVariant &v = (*rows)[inBlock][size_t(index.column())];
    if (!v.isValid() || v.isNull())
        return {};
    return v.toString();
}

QVariant ViewTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? QVariant(m_columns.at(section).caption) : QVariant();
    // Rows are numbered from 1 in the vertical header.
    return section + 1;
}

Qt::ItemFlags ViewTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString ViewTableModel::cellText(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns.size())
        return {};
    return data(index(row, column)).toString();
}

void ViewTableModel::attach(QAbstractItemView *grid)
{
    m_grid = grid;
    // The selection model exists only after setModel, so the model is set before the connect
    // below.
    grid->setModel(this);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) { followGrid(current); });
    followRecordset();
}

void ViewTableModel::reload()
{
    beginResetModel();
    m_cache.clear();
    m_rows = 0;
    // A column whose field the set lacks, or one not reached before a failure, keeps -1 and so
    // shows empty cells in block().
    m_fieldIndex.assign(size_t(m_columns.size()), -1);
    const auto rs = m_view ? m_view->Recordset() : nullptr;
    if (rs && rs->isOpen()) {
        try {
            m_rows = rs->rowsShown();
            m_generation = rs->shownGeneration();
            for (int c = 0; c < m_columns.size(); ++c)
                m_fieldIndex[size_t(c)] = rs->fieldIndex(m_columns.at(c).field);
        } catch (const engine::EngineError &) {
            // A result that cannot be counted shows as an empty grid.
            m_rows = 0;
        }
    }
    endResetModel();
}

const ViewTableModel::Block *ViewTableModel::block(long number) const
{
    if (const Block *cached = m_cache.object(number))
        return cached;
    const auto rs = m_view ? m_view->Recordset() : nullptr;
    if (!rs || !rs->isOpen())
        return nullptr;
    std::vector<std::vector<QVariant>> full;
    try {
        full = rs->readShownRows(number * kBlockRows, kBlockRows);
    } catch (const engine::EngineError &) {
        // The file went away under the grid (database closed or replaced):
        // show empty cells rather than fail while painting.
        return nullptr;
    }
    auto *rows = new Block;
    rows->reserve(full.size());
    for (const auto &row : full) {
        std::vector<QVariant> cells(m_fieldIndex.size());
        for (size_t c = 0; c < m_fieldIndex.size(); ++c) {
            const int f = m_fieldIndex[c];
            if (f >= 0 && size_t(f) < row.size())
                cells[c] = row[size_t(f)];
        }
        rows->push_back(std::move(cells));
    }
    // The cache owns the block once it is inserted, so the block is looked up again rather than
    // returned through rows; data() is const, hence the mutable cache.
    m_cache.insert(number, rows);
    return m_cache.object(number);
}

void ViewTableModel::catchUp(bool keepPlace)
{
    const auto rs = m_view ? m_view->Recordset() : nullptr;
    long known = m_rows;
    try {
        if (rs && rs->isOpen()) {
            if (rs->shownGeneration() != m_generation) {
                // How far below the grid's top row the current row stood.
                int below = -1;
                // Example: current row 7 with row 3 at the top gives 4; if the current row is 503
                // after the reload, row 499 is scrolled to the top.
                if (keepPlace && m_grid && m_grid->currentIndex().isValid() && m_grid->indexAt(QPoint(0, 0)).isValid())
                    below = m_grid->currentIndex().row() - m_grid->indexAt(QPoint(0, 0)).row();
                reload();
                followRecordset();
                const QModelIndex current = m_grid ? m_grid->currentIndex() : QModelIndex();
                if (below >= 0 && current.isValid()) {
                    // Laid out now: the scroll range is still the one before.
                    m_grid->doItemsLayout();
                    m_grid->scrollTo(index(std::max(0, current.row() - below), current.column()),
                                     QAbstractItemView::PositionAtTop);
                }
                return;
            }
            known = rs->rowsShown();
        }
    } catch (const engine::EngineError &) {
        return;
    }
    if (known <= m_rows)
        return;
    // The last block may have been read short.
    m_cache.remove(m_rows / kBlockRows);
    beginInsertRows(QModelIndex(), int(m_rows), int(known - 1));
    m_rows = known;
    endInsertRows();
}

void ViewTableModel::readToEnd()
{
    const auto rs = m_view ? m_view->Recordset() : nullptr;
    if (rs && rs->isOpen())
        rs->recordCount();
    catchUp();
}

bool ViewTableModel::firstRowShown() const
{
    const auto rs = m_view ? m_view->Recordset() : nullptr;
    return !rs || !rs->isOpen() || rs->firstRowShown();
}

bool ViewTableModel::lastRowShown() const
{
    const auto rs = m_view ? m_view->Recordset() : nullptr;
    try {
        // Example: a set that knows 500 rows while the grid has caught up to only 384 is not at
        // its end yet, so a downward move still waits.
        return !rs || !rs->isOpen() || (rs->lastRowShown() && rs->rowsKnown() <= m_rows);
    } catch (const engine::EngineError &) {
        // A set that cannot be counted moves no further than its grid.
        return true;
    }
}

void ViewTableModel::followRecordset()
{
    if (!m_grid || m_syncing || !m_grid->selectionModel())
        return;
    // A move to the end or a far search may have read rows on.
    catchUp();
    QItemSelectionModel *selection = m_grid->selectionModel();
    const auto rs = m_view ? m_view->Recordset() : nullptr;
    long pos = -1;
    try {
        if (rs && rs->isOpen() && !rs->eof() && !rs->bof())
            pos = rs->shownRow();
    } catch (const engine::EngineError &) {
        pos = -1;
    }
    m_syncing = true;
    // A set past either end, or a row the grid does not have yet, leaves the grid with no
    // selection.
    if (pos < 0 || pos >= m_rows) {
        selection->clear();
    } else {
        const QModelIndex current = selection->currentIndex();
        // The column the cursor stood in is kept; without one, the first.
        const QModelIndex target = index(int(pos), current.isValid() ? current.column() : 0);
        selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_grid->scrollTo(target);
    }
    m_syncing = false;
}

void ViewTableModel::followGrid(const QModelIndex &current)
{
    if (m_syncing || !current.isValid())
        return;
    const auto rs = m_view ? m_view->Recordset() : nullptr;
    if (!rs || !rs->isOpen())
        return;
    try {
        if (!rs->eof() && !rs->bof() && rs->shownRow() == current.row())
            return;
        // Any Reposition raised by setShownRow then emits no recordsetMoved, so ListGrid keeps its
        // waiting moves, and followRecordset returns at once.
        m_syncing = true;
        rs->setShownRow(current.row());
    } catch (const engine::EngineError &) {
        // The row vanished from the set; the grid keeps its selection.
    }
    // Reset after the catch too, so that a failing move does not leave the model ignoring every
    // later change.
    m_syncing = false;
}
