#pragma once

#include <QColor>
#include <QLabel>
#include <optional>

namespace kestrix {

// A text in the video area: centred, in the small body text, in the given colour or else the
// secondary text colour.
class LiveVideoMessage : public QLabel {
    Q_OBJECT

  public:
    static constexpr QRgb kDefaultColor = 0xFF8BAFC9;

    explicit LiveVideoMessage(const QString& text, std::optional<QColor> color = std::nullopt,
                              QWidget* parent = nullptr);

    void setMessage(const QString& text, std::optional<QColor> color = std::nullopt);
};

}  // namespace kestrix
