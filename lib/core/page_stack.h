#pragma once

class QWidget;

namespace kestrix {

// Marks a stacked widget as the place full pages are pushed onto.
void markPageStack(QWidget* stack);

// Shows `page` over the nearest page stack above `anchor`; when the page is destroyed the page
// that was shown before comes back. Without a page stack the page opens as a window of its
// own, modal to the anchor's window.
void pushPage(QWidget* anchor, QWidget* page);

}  // namespace kestrix
