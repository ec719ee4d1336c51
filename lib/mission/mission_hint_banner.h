#pragma once

#include <QString>
#include <QWidget>

namespace kestrix {

// A one-line message over the map: what the active planning tool expects, or the planning
// state's latest notice. It only shows its text; every pointer event goes through to what
// lies beneath, so a tap under it still reaches the map and the picking tool.
class MissionHintBanner : public QWidget {
    Q_OBJECT

  public:
    explicit MissionHintBanner(QString text = {}, QWidget* parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    // Wraps the text when the width is narrower than one line needs.
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString _text;
};

}  // namespace kestrix
