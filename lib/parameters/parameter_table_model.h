#pragma once

#include <QAbstractTableModel>
#include <QRgb>
#include <functional>
#include <vector>

#include "parameters/parameter_rows.h"
#include "parameters/parameter_setup_source.h"

namespace kestrix {

// The rows of the parameter table for a view that builds only what is in sight: favourite,
// name, value (coloured by its write mark) and description.
class ParameterTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { favoriteColumn, nameColumn, valueColumn, descriptionColumn, columnCount_ };

    explicit ParameterTableModel(QObject* parent = nullptr);

    void setRows(std::vector<ParameterRow> rows);
    void setSetupState(const ParameterSetupState& state);
    const std::vector<ParameterRow>& rows() const { return _rows; }
    // Called with the name when a favourite box is clicked.
    std::function<void(const QString&)> onFavoriteToggled;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  private:
    std::vector<ParameterRow> _rows;
    ParameterSetupState _setup;
};

// The colour of a value cell: its write mark first, then whether it differs from the default.
QRgb parameterValueColor(FieldMark mark, bool modified);

}  // namespace kestrix
