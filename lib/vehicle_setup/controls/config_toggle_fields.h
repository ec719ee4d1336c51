#pragma once

#include "vehicle_setup/core/field_scope.h"

class QLabel;

namespace kestrix {

// A check box over a bit, boolean or sign field.
class ConfigCheckField : public FieldScope {
    Q_OBJECT

  public:
    ConfigCheckField(VehicleConfigBloc* bloc, EditableField field, QWidget* parent = nullptr);
    bool isChecked() const { return field().checked(); }
    QSize sizeHint() const override { return {22, 22}; }

  protected:
    void refresh() override { update(); }
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A labelled check box that writes one value when ticked and another when cleared.
class ConfigLimitCheck : public FieldScope {
    Q_OBJECT

  public:
    ConfigLimitCheck(VehicleConfigBloc* bloc, EditableField field, QString label, double onValue, double offValue,
                     std::optional<bool> checked = std::nullopt, double scale = 1.0, QWidget* parent = nullptr);
    bool isChecked() const;
    const QString& label() const { return _label; }
    QSize sizeHint() const override;

  protected:
    void refresh() override { update(); }
    void takeOver(const FieldScope& fresh) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QString _label;
    double _on;
    double _off;
    std::optional<bool> _checked;
    double _scale;
};

// One option of a radio group over a field; the caller says which one is selected.
class ConfigRadioOption : public FieldScope {
    Q_OBJECT

  public:
    ConfigRadioOption(VehicleConfigBloc* bloc, EditableField field, QString label, double value, bool selected,
                      double scale = 1.0, QWidget* parent = nullptr);
    const QString& label() const { return _label; }
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override;

  protected:
    void refresh() override { update(); }
    void takeOver(const FieldScope& fresh) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QString _label;
    double _value;
    bool _selected;
    double _scale;
};

// A switch that writes one value when on and another when off.
class ConfigSwitchField : public FieldScope {
    Q_OBJECT

  public:
    ConfigSwitchField(VehicleConfigBloc* bloc, EditableField field, bool on, double onValue, double offValue,
                      QWidget* parent = nullptr);
    bool isOn() const { return _on; }
    QSize sizeHint() const override { return {48, 28}; }

  protected:
    void refresh() override { update(); }
    void takeOver(const FieldScope& fresh) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool _on;
    double _onValue;
    double _offValue;
};

}  // namespace kestrix
