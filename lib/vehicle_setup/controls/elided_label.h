#pragma once

#include <QLabel>

namespace kestrix {

// A label that cuts its text with an ellipsis to the width it gets, over one or two lines (the
// second line takes what does not fit on the first, cut at a word). The full text stays in
// fullText() and in the tooltip.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(const QString& text, int lines = 1,
                         Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, QWidget* parent = nullptr);

    const QString& fullText() const { return _full; }
    void setFullText(const QString& text);
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fit();

    QString _full;
    int _lines;
};

}  // namespace kestrix
