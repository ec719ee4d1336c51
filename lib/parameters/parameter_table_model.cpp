/*
 * Feeds a table view from a stored list of rows and a copy of the setup state. New rows replace
 * the old ones through a model reset, while a new setup state only repaints the value column. A
 * value cell draws on both: its text comes from the row, its write mark from the setup state, so
 * the two have to be supplied in step. A click on a favourite box changes nothing here; it leaves
 * through the callback and shows once new rows are set.
 */
#include "parameters/parameter_table_model.h"

#include <QColor>
#include <QFont>

#include "parameters/parameter_value_text.h"

namespace kestrix {

// The write mark wins: a failed write on a modified parameter is red, and only without a mark does
// the modified colour show.
QRgb parameterValueColor(FieldMark mark, bool modified) {
    switch (mark) {
        case FieldMark::failed:
            return 0xFFE53935;
        case FieldMark::writing:
            return 0xFF1E9BE9;
        case FieldMark::pending:
            return 0xFFFFB300;
        case FieldMark::none:
            break;
    }
    return modified ? 0xFFF5A623 : 0xFFE6E6E6;
}

ParameterTableModel::ParameterTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ParameterTableModel::setRows(std::vector<ParameterRow> rows) {
    // A reset makes the view drop its selection and indexes, so equal rows return before it.
    if (rows == _rows) return;
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

void ParameterTableModel::setSetupState(const ParameterSetupState& state) {
    // Has to be compared before _setup is overwritten. Marks and pending are all that fieldMark
    // reads, so a change in the other fields is stored without a repaint.
    const bool changed = state.marks != _setup.marks || !(state.pending == _setup.pending);
    _setup = state;
    // Without rows the last index would be row -1, which is not a valid range end.
    if (changed && !_rows.empty())
        emit dataChanged(index(0, valueColumn), index(rowCount() - 1, valueColumn), {Qt::ForegroundRole});
}

int ParameterTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

int ParameterTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant ParameterTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ParameterRow& row = _rows[static_cast<std::size_t>(index.row())];
    const ParameterMeta* meta = row.meta ? &*row.meta : nullptr;
    switch (index.column()) {
        case favoriteColumn:
            if (role == Qt::CheckStateRole) return row.favorite ? Qt::Checked : Qt::Unchecked;
            return {};
        case nameColumn:
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return row.name;
            return {};
        case valueColumn:
            // A pending edit is shown in place of the vehicle's value, which then moves to the
            // tooltip.
            if (role == Qt::DisplayRole) return parameterValueText(row.type, meta, row.pending.value_or(row.value));
            if (role == Qt::ForegroundRole)
                return QColor::fromRgba(parameterValueColor(_setup.fieldMark(row.name), row.isModified()));
            if (role == Qt::ToolTipRole && row.pending)
                return QStringLiteral("待套用（飛控目前為 ") + parameterValueText(row.type, meta, row.value) +
                       QStringLiteral("）");
            return {};
        case descriptionColumn:
            if (role == Qt::DisplayRole) return meta ? meta->shortDesc.value_or(QString()) : QString();
            if (role == Qt::ToolTipRole && meta && meta->untranslated && meta->untranslated->shortDesc)
                return *meta->untranslated->shortDesc;
            return {};
        default:
            return {};
    }
}

QVariant ParameterTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
            case favoriteColumn:
                return QStringLiteral("Fav");
            case nameColumn:
                return QStringLiteral("Name");
            case valueColumn:
                return QStringLiteral("Value");
            case descriptionColumn:
                return QStringLiteral("Description");
            default:
                return {};
        }
    }
    if (role == Qt::FontRole) {
        QFont font;
        font.setWeight(QFont::DemiBold);
        return font;
    }
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ParameterTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (index.column() == favoriteColumn) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool ParameterTableModel::setData(const QModelIndex& index, const QVariant&, int role) {
    // An invalid index has column -1, so the column test turns it away before the row is used.
    if (role != Qt::CheckStateRole || index.column() != favoriteColumn || index.row() >= rowCount()) return false;
    // A toggle: the state holder flips the favourite and the new rows come back from it.
    if (onFavoriteToggled) onFavoriteToggled(_rows[static_cast<std::size_t>(index.row())].name);
    // False tells the view that no data was changed by this call.
    return false;
}

}  // namespace kestrix
