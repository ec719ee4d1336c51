#pragma once

class QLabel;
class QScrollArea;
class QWidget;

namespace kestrix {

// The frame of a setup section: the "正在讀取參數…" line shown while the parameters load, and
// below it the frameless scroll area the section's body goes in.
struct SectionFrame {
    QLabel* loading;
    QScrollArea* scroll;
};

// Lays the frame out in `view`, which has no layout yet.
SectionFrame sectionFrame(QWidget* view);

}  // namespace kestrix
