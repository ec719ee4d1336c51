#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>

namespace kestrix {

// The painted symbols of the map's point markers; each fills the given box.

// The vehicle's home: a 24 px green disc with a white border and a white house.
void paintHomePoint(QPainter& painter, const QRectF& box);

// The camera's view direction at a mission point: a white quarter-circle sector of the 52 px
// circle, centred on the compass heading.
void paintGimbalWedge(QPainter& painter, const QRectF& box, double headingDeg, double mapRotationDeg);

// A guide point or reconnaissance target: a 36 px black disc with a yellow ring, the letter in
// white and, with a label, the label below it in yellow.
void paintGuideDisc(QPainter& painter, const QRectF& box, const QString& letter, const QString& label);

// A mission point: a 32 px black disc with a yellow ring and the text in white; a number is
// scaled to fill the disc, a letter ("T", "L") keeps its 16 px.
void paintMissionDisc(QPainter& painter, const QRectF& box, const QString& text, bool scaleToFit);

// The insert handle: a 36 px red disc with a white plus.
void paintInsertHandle(QPainter& painter, const QRectF& box);

}  // namespace kestrix
