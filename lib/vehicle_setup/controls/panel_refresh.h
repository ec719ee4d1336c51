#pragma once

#include <any>
#include <memory>
#include <typeinfo>

class QWidget;

namespace kestrix {

// What a panel was built from, compared by value whatever its type: a panel is made anew from
// the latest derived configuration only when this changes.
class PanelModel {
  public:
    PanelModel() = default;
    template <typename T>
    explicit PanelModel(T value)
        : _value(std::make_shared<const T>(std::move(value))),
          _type(&typeid(T)),
          _equal([](const void* a, const void* b) { return *static_cast<const T*>(a) == *static_cast<const T*>(b); }) {}

    bool empty() const { return !_value; }
    bool operator==(const PanelModel& other) const {
        if (!_value || !other._value) return !_value && !other._value;
        return *_type == *other._type && _equal(_value.get(), other._value.get());
    }

  private:
    std::shared_ptr<const void> _value;
    const std::type_info* _type = nullptr;
    bool (*_equal)(const void*, const void*) = nullptr;
};

// Brings `shown` to what `fresh` (built from the latest configuration, never shown) shows.
// When both have the same controls in the same places, `shown` takes over the fields, texts,
// styles and flags of `fresh` in place, so focus, a typed text, an open drop-down and the
// scroll position stay; `fresh` is then deleted and `shown` returned. Otherwise `fresh` takes
// the place of `shown` in its parent's layout, the keyboard focus moves to the control of the
// same parameter in `fresh`, `shown` goes once control is back in the event loop, and `fresh`
// is returned.
QWidget* refreshPanel(QWidget* shown, QWidget* fresh);

}  // namespace kestrix
