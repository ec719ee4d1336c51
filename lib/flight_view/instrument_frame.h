#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <vector>

#include "flight_view/paint_cache.h"

namespace kestrix {

// One line of an instrument readout.
struct ReadoutLine {
    QString text;
    QColor color;
    int size = 16;

    bool operator==(const ReadoutLine&) const = default;
};

// The frame of one instrument: a dark translucent box with a thin cyan border, the caption on
// top and the instrument's content below it.
class InstrumentFrame : public QWidget {
    Q_OBJECT

  public:
    explicit InstrumentFrame(QString caption, QWidget* parent = nullptr);

    QString caption() const { return _caption; }
    // The readout text as shown, lines joined by a line feed.
    QString readoutText() const;

  protected:
    void setCaption(const QString& caption);
    // Replaces the readout; repaints only when it differs.
    void setReadout(std::vector<ReadoutLine> lines);
    const std::vector<ReadoutLine>& readout() const { return _readout; }

    void paintEvent(QPaintEvent* event) override;
    // The instrument shows something else: drawn again at the next paint.
    void contentChanged();
    // Draws the instrument into its content rectangle (origin at its top-left corner).
    virtual void paintContent(QPainter& painter, QSizeF size) = 0;

    // Draws the readout into a box widthFactor of the content wide, aligned within the content
    // as `alignment` says, the lines scaled down (never up) to fit the box.
    void paintReadoutBox(QPainter& painter, QSizeF content, double widthFactor, Qt::Alignment alignment,
                         double lineGap) const;
    // Draws the readout at its natural size at the bottom centre.
    void paintReadoutBottomCentre(QPainter& painter, QSizeF content) const;

    // The value font of readouts at a size.
    static QFont readoutFont(int size);

  private:
    void draw(QPainter& painter);

    QString _caption;
    PaintCache _drawing;
    std::vector<ReadoutLine> _readout;
};

}  // namespace kestrix
