#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QValidator>

namespace kestrix {

// The shared look of the mission sidebar's edit fields.
namespace missionfield {
inline constexpr QRgb kAccentYellow = 0xFFFFE000;
inline constexpr QRgb kIdleUnderline = 0xFF1E2A3A;
inline constexpr QRgb kError = 0xFFFF3860;
inline constexpr QRgb kCyan = 0xFF00D4FF;
inline constexpr QRgb kMuted = 0xFF8BAFC9;
inline constexpr QRgb kMenuBackground = 0xFF161B24;
}  // namespace missionfield

// Keeps only the part of the text from its start that the anchored pattern matches.
class PrefixPatternValidator : public QValidator {
  public:
    PrefixPatternValidator(const QString& pattern, QObject* parent);
    State validate(QString& input, int& pos) const override;

  private:
    QRegularExpression _pattern;
};

// Drops every character that is not a digit.
class DigitsOnlyValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The underlined number box: dark blue at rest, yellow with the focus, red while the field
// shows an error, faint when disabled. Reports losing the focus so its field can commit.
class MissionNumberBox : public QLineEdit {
    Q_OBJECT

  public:
    explicit MissionNumberBox(QWidget* parent = nullptr);

    void setError(bool error);
    bool hasError() const { return _error; }

  signals:
    void focusLost();

  protected:
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void restyle();
    bool _error = false;
};

// A caption of fixed width in the head-up label style; dims when its field is disabled.
class MissionFieldCaption : public QLabel {
  public:
    MissionFieldCaption(const QString& text, int width, int pixelSize, QWidget* parent);
    void setDimmed(bool dimmed, double normalOpacity, double dimmedOpacity);
};

// The red error line below a number box; hidden without an error.
QLabel* makeMissionErrorLabel(QWidget* parent);

// An on/off box ticked in the accent yellow.
QCheckBox* makeMissionOnOffBox(QWidget* parent, const QString& text = {});

}  // namespace kestrix
